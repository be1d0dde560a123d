// File store of the save record: one string in the binary layout of a
// serialized stream whose root object is a string (header record, string
// record with a 7-bit length prefix, end record). Writes go to a temporary
// file that replaces the old one, so an interrupted save leaves either the
// old or the new file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sg {

class SaveFile {
 public:
  // In the persistent data folder.
  static bool SavePDP(const std::string& data, const std::string& fileName);
  static std::optional<std::string> LoadPDP(const std::string& fileName, std::string* error = nullptr);

  // On a full path. Save logs its errors and syncs the data folder after a
  // good write. Load returns nothing when the file is absent (error left
  // empty) or cannot be read in the layout (error says why).
  static bool Save(const std::string& data, const std::string& pathFileName);
  static std::optional<std::string> Load(const std::string& pathFileName, std::string* error = nullptr);

  static std::string PathOf(const std::string& fileName);

  // The stream layout on its own, for tests and the fuzzer.
  static std::string EncodeStream(std::string_view text);
  static bool DecodeStream(std::string_view bytes, std::string& text, std::string* error = nullptr);
};

}  // namespace sg
