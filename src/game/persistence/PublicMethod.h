// Text cipher of the save record: AES-256, ECB, PKCS#7 padding, then standard
// Base64 ("=" padding, no line breaks). The key is a 32-character text from the
// build settings ("save.key"); the same key reads the device file and the
// cloud copy.
#pragma once

#include <string>
#include <string_view>

namespace sg {

class PublicMethod {
 public:
  // The configured key; empty (and logged once) when the build settings have none.
  static std::string SaveKey();

  // Empty text when the key is unusable or the text does not decrypt; the
  // reason goes to the log.
  static std::string Encrypt(const std::string& toEncrypt);
  static std::string Decrypt(const std::string& toDecrypt);
  static std::string Encrypt(const std::string& toEncrypt, const std::string& key);
  static std::string Decrypt(const std::string& toDecrypt, const std::string& key);

  // The same, telling failure apart from an empty result.
  static bool TryEncrypt(std::string_view plain, std::string_view key, std::string& out, std::string* error = nullptr);
  static bool TryDecrypt(std::string_view cipherBase64, std::string_view key, std::string& out,
                         std::string* error = nullptr);

  static std::string Base64Encode(std::string_view bytes);
  static bool Base64Decode(std::string_view text, std::string& out);
};

}  // namespace sg
