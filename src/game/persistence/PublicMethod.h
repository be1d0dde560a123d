// Text cipher of the save record: AES-256, ECB, PKCS#7 padding, then standard
// Base64 ("=" padding, no line breaks). The key is a 32-character text from the
// build settings ("save.key"); the same key reads the device file and the
// cloud copy.
#pragma once

#include <string>
#include <string_view>

// A namespace, as the game's other PublicMethod helpers (util/NumberRange.h) are.
namespace sg::PublicMethod {

// The configured key; empty (and logged once) when the build settings have none.
std::string SaveKey();

// Empty text when the key is unusable or the text does not decrypt; the
// reason goes to the log.
std::string Encrypt(const std::string& toEncrypt);
std::string Decrypt(const std::string& toDecrypt);
std::string Encrypt(const std::string& toEncrypt, const std::string& key);
std::string Decrypt(const std::string& toDecrypt, const std::string& key);

// The same, telling failure apart from an empty result.
bool TryEncrypt(std::string_view plain, std::string_view key, std::string& out, std::string* error = nullptr);
bool TryDecrypt(std::string_view cipherBase64, std::string_view key, std::string& out,
                std::string* error = nullptr);

std::string Base64Encode(std::string_view bytes);
bool Base64Decode(std::string_view text, std::string& out);

}  // namespace sg::PublicMethod
