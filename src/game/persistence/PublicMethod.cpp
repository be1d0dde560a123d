/*
 * Turns the save text into encrypted Base64 text and back. TryEncrypt pads the text, runs Crypt
 * over it and encodes the result; TryDecrypt undoes those steps in reverse order and stops at the
 * first that fails. The Encrypt and Decrypt wrappers turn a failure into a log line and an empty
 * string. Their one-argument forms take the key from SaveKey, which keeps the only state here: the
 * last bad setting it logged.
 */
#include "game/persistence/PublicMethod.h"

#include <algorithm>

#include <mbedtls/aes.h>
#include <mbedtls/base64.h>

#include <vector>

#include "engine/core/log.h"
#include "game/util/BuildConfig.h"

namespace sg {

namespace {

constexpr size_t kBlock = 16;
constexpr size_t kKeyBytes = 32;

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Crypt tells the library the key has 256 bits, so 32 bytes are read from the key pointer whatever
// its real length. Both Try functions therefore call this before the key is used.
bool CheckKey(std::string_view key, std::string* error) {
  if (key.size() == kKeyBytes) return true;
  if (error) *error = "the key has " + std::to_string(key.size()) + " bytes, 32 needed";
  return false;
}

// One pass of AES-ECB over whole blocks.
bool Crypt(std::string_view key, int mode, std::string_view in, std::string& out) {
  mbedtls_aes_context ctx;
  mbedtls_aes_init(&ctx);
  int rc = mode == MBEDTLS_AES_ENCRYPT ? mbedtls_aes_setkey_enc(&ctx, Bytes(key), 256)
                                       : mbedtls_aes_setkey_dec(&ctx, Bytes(key), 256);
  out.resize(in.size());
  // Steps 16 bytes at a time with no test for a short last block, so the input must be whole
  // blocks: TryEncrypt gets there by padding, TryDecrypt by testing the size. A failed key setup
  // skips the loop but still reaches the free below.
  for (size_t i = 0; rc == 0 && i < in.size(); i += kBlock)
    rc = mbedtls_aes_crypt_ecb(&ctx, mode, Bytes(in) + i, reinterpret_cast<unsigned char*>(out.data()) + i);
  mbedtls_aes_free(&ctx);
  return rc == 0;
}

}  // namespace

std::string PublicMethod::SaveKey() {
  auto key = BuildConfig::GetString("save.key");
  std::string problem;
  if (!key) {
    problem = "is missing";
  } else if (key->size() != 32) {
    problem = "has " + std::to_string(key->size()) + " bytes, not 32";
  } else if (std::any_of(key->begin(), key->end(), [](char c) { return c < 0x21 || c > 0x7e; })) {
    problem = "holds a character that is not printable ASCII";
  }
  // A wrong key would make a good save look broken: refuse to read or write at all.
  // Said once per setting until it is mended (a later bad one is said again), and never
  // with the key itself.
  static std::string warnedFor;
  if (problem.empty()) {
    warnedFor.clear();
    return *key;
  }
  std::string seen = key ? *key : std::string(1, '\0');
  if (seen != warnedFor) {
    warnedFor = seen;
    Log::Error("PublicMethod: build setting save.key " + problem +
               "; the save file is neither read nor written until it is mended");
  }
  // An empty key fails CheckKey, so TryEncrypt and TryDecrypt stop before any cipher work.
  return std::string();
}

std::string PublicMethod::Base64Encode(std::string_view bytes) {
  // The first call has no buffer and just asks for the size. For 16 bytes it reports 25; the
  // second call then counts 24 characters written, and the resize drops the extra one.
  size_t needed = 0;
  mbedtls_base64_encode(nullptr, 0, &needed, Bytes(bytes), bytes.size());
  std::string out(needed, '\0');
  size_t written = 0;
  if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &written, Bytes(bytes),
                            bytes.size()) != 0)
    return std::string();
  out.resize(written);  // the library counts a terminating zero in `needed`
  return out;
}

bool PublicMethod::Base64Decode(std::string_view text, std::string& out) {
  size_t needed = 0;
  int rc = mbedtls_base64_decode(nullptr, 0, &needed, Bytes(text), text.size());
  if (rc == MBEDTLS_ERR_BASE64_INVALID_CHARACTER) return false;
  out.assign(needed, '\0');
  size_t written = 0;
  if (mbedtls_base64_decode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &written, Bytes(text),
                            text.size()) != 0)
    return false;
  out.resize(written);
  return true;
}

bool PublicMethod::TryEncrypt(std::string_view plain, std::string_view key, std::string& out, std::string* error) {
  if (!CheckKey(key, error)) return false;
  // 20 bytes get 12 more of value 12, and 16 bytes get 16 more of value 16. The pad is never zero,
  // so even empty text makes one block and TryDecrypt can read the pad length from the last byte.
  size_t pad = kBlock - plain.size() % kBlock;  // a whole block when already aligned
  std::string padded(plain);
  padded.append(pad, static_cast<char>(pad));
  std::string cipher;
  if (!Crypt(key, MBEDTLS_AES_ENCRYPT, padded, cipher)) {
    if (error) *error = "AES failed";
    return false;
  }
  out = Base64Encode(cipher);
  return true;
}

bool PublicMethod::TryDecrypt(std::string_view cipherBase64, std::string_view key, std::string& out,
                              std::string* error) {
  if (!CheckKey(key, error)) return false;
  std::string cipher;
  if (!Base64Decode(cipherBase64, cipher)) {
    if (error) *error = "not Base64";
    return false;
  }
  // Encrypted text holds at least one block, so an empty one is damaged. Refusing it here also
  // keeps plain.back() below valid.
  if (cipher.empty() || cipher.size() % kBlock != 0) {
    if (error) *error = std::to_string(cipher.size()) + " cipher bytes, not whole blocks";
    return false;
  }
  std::string plain;
  if (!Crypt(key, MBEDTLS_AES_DECRYPT, cipher, plain)) {
    if (error) *error = "AES failed";
    return false;
  }
  unsigned pad = static_cast<unsigned char>(plain.back());
  bool padOk = pad >= 1 && pad <= kBlock;
  // Each padding byte must repeat the length. pad is at most 16 and plain has at least 16 bytes,
  // so the index stays in range.
  for (size_t i = 0; padOk && i < pad; ++i) padOk = static_cast<unsigned char>(plain[plain.size() - 1 - i]) == pad;
  if (!padOk) {
    if (error) *error = "bad padding (wrong key or damaged text)";
    return false;
  }
  plain.resize(plain.size() - pad);
  out = std::move(plain);
  return true;
}

std::string PublicMethod::Encrypt(const std::string& toEncrypt) { return Encrypt(toEncrypt, SaveKey()); }
std::string PublicMethod::Decrypt(const std::string& toDecrypt) { return Decrypt(toDecrypt, SaveKey()); }

// TryEncrypt assigns out only on success, so after a failure it is still empty.
std::string PublicMethod::Encrypt(const std::string& toEncrypt, const std::string& key) {
  std::string out, error;
  if (!TryEncrypt(toEncrypt, key, out, &error)) Log::Error("PublicMethod.Encrypt: " + error);
  return out;
}

std::string PublicMethod::Decrypt(const std::string& toDecrypt, const std::string& key) {
  std::string out, error;
  if (!TryDecrypt(toDecrypt, key, out, &error)) Log::Error("PublicMethod.Decrypt: " + error);
  return out;
}

}  // namespace sg
