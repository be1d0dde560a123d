// The save file's stream reader on arbitrary bytes: never reads out of
// bounds, every refusal has a reason, and an accepted text survives a rewrite.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/persistence/SaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text, error;
  if (!sg::SaveFile::DecodeStream(bytes, text, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (text.size() + 24 > size) std::abort();  // the text came from inside the input
  std::string back;
  if (!sg::SaveFile::DecodeStream(sg::SaveFile::EncodeStream(text), back) || back != text) std::abort();
  return 0;
}
