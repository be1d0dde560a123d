/*
 * Wraps one string in a small tagged binary stream and stores it as a file. Saving runs from
 * SavePDP through Save, which encodes the stream and hands it to the platform's writer; loading
 * runs from LoadPDP through Load, which reads the bytes and has DecodeStream check them record by
 * record. EncodeStream and DecodeStream must change together, since the decoder insists on the
 * record order and version that the encoder writes.
 */
#include "game/persistence/SaveFile.h"

#include <cstdint>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "platform/files.h"

namespace sg {

namespace {

constexpr uint8_t kHeaderRecord = 0x00;
constexpr uint8_t kStringRecord = 0x06;
constexpr uint8_t kEndRecord = 0x0B;
constexpr int32_t kRootId = 1;
constexpr int32_t kHeaderId = -1;

// Lowest byte first, as Reader::Int32 expects. The shifts work on the unsigned value, so -1
// becomes four 0xFF bytes.
void PutInt32(std::string& out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

// Walks a view of the caller's bytes, which must outlive it. pos_ never passes the end, so
// subtracting it from the size cannot wrap below zero.
class Reader {
 public:
  explicit Reader(std::string_view b) : b_(b) {}
  bool Byte(uint8_t& v) {
    if (pos_ >= b_.size()) return false;
    v = static_cast<uint8_t>(b_[pos_++]);
    return true;
  }
  bool Int32(int32_t& v) {
    if (b_.size() - pos_ < 4) return false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(b_[pos_ + i])) << (8 * i);
    pos_ += 4;
    v = static_cast<int32_t>(u);
    return true;
  }
  // 7 bits per byte, low first; at most 5 bytes and no more than 31 bits.
  bool Length(uint32_t& v) {
    v = 0;
    for (int i = 0; i < 5; ++i) {
      uint8_t c;
      if (!Byte(c)) return false;
      // The fifth byte lands at bit 28, which leaves room for three bits; a higher bit or another
      // continuation mark is refused.
      if (i == 4 && (c & 0xF8)) return false;
      v |= static_cast<uint32_t>(c & 0x7F) << (7 * i);
      if (!(c & 0x80)) return true;
    }
    return false;
  }
  bool Bytes(size_t n, std::string_view& out) {
    // Comparing with what is left avoids adding pos_ and n, a sum that a damaged length could
    // overflow where size_t is small.
    if (b_.size() - pos_ < n) return false;
    out = b_.substr(pos_, n);
    pos_ += n;
    return true;
  }

 private:
  std::string_view b_;
  size_t pos_ = 0;
};

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

std::string SaveFile::EncodeStream(std::string_view text) {
  std::string out;
  // 28 is the most the frame adds: 17 header bytes, 5 for the string's tag and id, up to 5 of
  // length and 1 end byte.
  out.reserve(text.size() + 28);
  out += static_cast<char>(kHeaderRecord);
  PutInt32(out, kRootId);
  PutInt32(out, kHeaderId);
  PutInt32(out, 1);  // major version
  PutInt32(out, 0);  // minor version
  out += static_cast<char>(kStringRecord);
  PutInt32(out, kRootId);
  uint32_t n = static_cast<uint32_t>(text.size());
  // A length of 200 is written as 0xC8 0x01: the low seven bits with the continuation bit set,
  // then the rest. The loop runs at least once, so empty text still gets its length byte, 0.
  do {
    uint8_t c = n & 0x7F;
    n >>= 7;
    if (n) c |= 0x80;
    out += static_cast<char>(c);
  } while (n);
  out.append(text);
  out += static_cast<char>(kEndRecord);
  return out;
}

bool SaveFile::DecodeStream(std::string_view bytes, std::string& text, std::string* error) {
  Reader r(bytes);
  uint8_t type = 0;
  int32_t rootId = 0, headerId = 0, major = 0, minor = 0, objectId = 0;
  if (!r.Byte(type) || type != kHeaderRecord) return Fail(error, "no stream header");
  if (!r.Int32(rootId) || !r.Int32(headerId) || !r.Int32(major) || !r.Int32(minor))
    return Fail(error, "stream header cut short");
  if (major != 1 || minor != 0) return Fail(error, "unknown stream version");
  if (!r.Byte(type) || type != kStringRecord) return Fail(error, "root object is not a string");
  if (!r.Int32(objectId)) return Fail(error, "string record cut short");
  if (objectId != rootId) return Fail(error, "string is not the root object");
  uint32_t length = 0;
  if (!r.Length(length)) return Fail(error, "bad string length");
  std::string_view body;
  if (!r.Bytes(length, body)) return Fail(error, "string cut short");
  if (!r.Byte(type) || type != kEndRecord) return Fail(error, "no end record");
  // text is set only here, so a failed decode leaves the caller's string as it was.
  text.assign(body);
  return true;
}

std::string SaveFile::PathOf(const std::string& fileName) { return Application::persistentDataPath() + "/" + fileName; }

bool SaveFile::SavePDP(const std::string& data, const std::string& fileName) { return Save(data, PathOf(fileName)); }

std::optional<std::string> SaveFile::LoadPDP(const std::string& fileName, std::string* error) {
  return Load(PathOf(fileName), error);
}

namespace {
// A failed write keeps the old file; the outcome comes on a later frame natively.
void Saved(void*, const platform::WriteResult& r) {
  if (!r.ok) Log::Error("SaveFile: " + r.error);
}
}  // namespace

// On native builds true means the write was accepted, not finished; a later failure shows up only
// in the log, through Saved.
bool SaveFile::Save(const std::string& data, const std::string& pathFileName) {
  // The write leaves the frame natively (the engine's background writer); the page writes
  // at once. A load of the same file waits for it.
  if (!platform::WriteFileAtomicLater(pathFileName, EncodeStream(data), &Saved, nullptr)) return false;
  Application::SyncDataFolder();
  return true;
}

std::optional<std::string> SaveFile::Load(const std::string& pathFileName, std::string* error) {
  // A string reused from an earlier call may hold an old message, which would make an absent file
  // look like an unreadable one.
  if (error) error->clear();
  if (!platform::FileExists(pathFileName)) return std::nullopt;
  std::optional<std::string> bytes = platform::ReadFile(pathFileName);
  if (!bytes) {
    if (error) *error = "cannot open the file";
    return std::nullopt;
  }
  std::string text, why;
  if (!DecodeStream(*bytes, text, &why)) {
    if (error) *error = why;
    return std::nullopt;
  }
  return text;
}

}  // namespace sg
