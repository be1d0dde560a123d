/*
 * Makes bearer tokens, reads them out of a header and hashes them; the token form is 64 lowercase
 * hex digits, and TokenHash digests the characters it is given without decoding them.
 */
#include "service/Auth.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace sgs {
namespace {

std::string Hex(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = digits[p[i] >> 4];
    out[2 * i + 1] = digits[p[i] & 15];
  }
  return out;
}

}  // namespace

std::string NewToken() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random source for tokens");
  return Hex(bytes, sizeof bytes);
}

std::optional<std::string> BearerToken(std::string_view h) {
  constexpr std::string_view prefix = "Bearer ";
  // The exact length, 7 + 64 = 71, is tested first, so a missing token or a trailing space is
  // refused; the scheme is matched case-sensitively.
  if (h.size() != prefix.size() + 64 || h.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view t = h.substr(prefix.size());
  for (char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  return std::string(t);
}

std::string TokenHash(std::string_view token) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(token.data(), token.size(), md, &len, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("sha256 failed");
  return Hex(md, len);
}

}  // namespace sgs
