/*
 * Turns sound files or ready samples into clips of interleaved floats. LoadFile reads the bytes,
 * Decode picks the decoder from the leading signature rather than the file name, and DecodeWav
 * walks the chunks, checks the format and converts each sample. A failure gives null and a reason
 * in error.
 */
#include "engine/audio/audio_clip.h"

#include <cstring>

namespace sg {

namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters: 80 BB 00 00 gives
// 0xBB80, 48000. The cast keeps a top byte of 0x80 or more from being shifted into the sign bit of
// an int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;
// Ten minutes of stereo at 48 kHz: anything larger is a bad header, not a sound.
constexpr uint64_t kMaxFrames = 48000ull * 600;

}  // namespace

float AudioClip::length() const {
  return samples_->frequency > 0 ? static_cast<float>(static_cast<double>(samples()) / samples_->frequency) : 0.0f;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> interleaved, int channels,
                                             int frequency) {
  auto clip = std::make_shared<AudioClip>();
  auto s = std::make_shared<ClipSamples>();
  s->data = std::move(interleaved);
  s->channels = channels;
  s->frequency = frequency;
  clip->samples_ = std::move(s);
  clip->SetPath(std::move(name));
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& file, std::string& error) {
  auto bytes = Resources::ReadWholeFile(file, error);
  if (!bytes) return nullptr;
  auto clip = Decode(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), error);
  if (!clip) error = file + ": " + error;
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Decode(const uint8_t* data, size_t size, std::string& error) {
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
    return DecodeWav(data, size, error);
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return DecodeOgg(data, size, error);
  error = "not a WAV or Ogg Vorbis sound";
  return nullptr;
}

// The walk only notes where the samples lie and what the format says; the checks come after it, so
// the fmt chunk may follow the data chunk. Unknown chunks are skipped.
std::shared_ptr<AudioClip> AudioClip::DecodeWav(const uint8_t* data, size_t size, std::string& error) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return nullptr;
  }
  uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  const uint8_t* samples = nullptr;
  size_t sampleBytes = 0;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const uint8_t* chunk = data + pos;
    uint32_t len = U32(chunk + 4);
    size_t body = pos + 8;
    size_t avail = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The fields read below end 16 bytes into the body, so a shorter chunk would mean reading
      // past it.
      if (len < 16 || len > avail) {
        error = "broken fmt chunk";
        return nullptr;
      }
      format = U16(chunk + 8);
      channels = U16(chunk + 10);
      rate = U32(chunk + 12);
      blockAlign = U16(chunk + 20);
      bits = U16(chunk + 22);
      if (format == kExtensible) {
        if (len < 40) {
          error = "broken extensible fmt chunk";
          return nullptr;
        }
        format = U16(chunk + 8 + 24);  // the sub-format GUID starts with the format tag
      }
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      samples = data + body;
      sampleBytes = len > avail ? avail : len;  // a cut-off file keeps what it has
      if (len > avail) break;
    }
    if (len > avail) break;
    // Chunks start at even offsets: a 5-byte body at 44 is followed by a pad byte, and the next
    // chunk starts at 50. The break above guarantees len fits in the data, so pos cannot run away.
    pos = body + len + (len & 1);
  }
  if (channels == 0 && format == 0) {
    error = "no fmt chunk";
    return nullptr;
  }
  if (!samples) {
    error = "no data chunk";
    return nullptr;
  }
  if (channels < 1 || channels > 2) {
    error = "unsupported channel count " + std::to_string(channels) + " (mono or stereo only)";
    return nullptr;
  }
  if (rate < 1000 || rate > 384000) {
    error = "unsupported sample rate " + std::to_string(rate);
    return nullptr;
  }
  bool pcm = format == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  bool flt = format == kFloat && bits == 32;
  if (!pcm && !flt) {
    error = "unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits";
    return nullptr;
  }
  size_t bytesPerSample = bits / 8;
  // Also keeps the division below from dividing by zero, and makes frames times channels samples
  // fit the bytes present. 16-bit stereo needs 4, 24-bit mono 3.
  if (blockAlign != bytesPerSample * channels) {
    error = "inconsistent block size";
    return nullptr;
  }
  // A partial last frame is dropped: 1003 bytes in blocks of 4 give 250 frames.
  size_t frames = sampleBytes / blockAlign;
  if (frames > kMaxFrames) {
    error = "sound too long";
    return nullptr;
  }
  std::vector<float> out(frames * channels);
  const uint8_t* p = samples;
  for (size_t i = 0; i < out.size(); ++i, p += bytesPerSample) {
    float v;
    if (flt) {
      // Copied rather than cast, since p need not be aligned for a float.
      std::memcpy(&v, p, 4);
      if (!(v == v)) v = 0;  // NaN
    } else if (bits == 8) {
      // 8-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255 gives
      // about 0.992. The wider formats are signed.
      v = (static_cast<int>(p[0]) - 128) / 128.0f;
    } else if (bits == 16) {
      v = static_cast<int16_t>(U16(p)) / 32768.0f;
    } else if (bits == 24) {
      // The three bytes go to the top of the word, and the shift back down carries the sign along:
      // FF FF FF becomes 0xFFFFFF00, then -1.
      int32_t s = static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (static_cast<uint32_t>(p[2]) << 24)) >> 8;
      v = static_cast<float>(s) / 8388608.0f;
    } else {
      v = static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
    }
    out[i] = v;
  }
  return Create("", std::move(out), channels, static_cast<int>(rate));
}

}  // namespace sg
