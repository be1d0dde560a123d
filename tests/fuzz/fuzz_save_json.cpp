// The record's JSON reader on arbitrary text: no crash, and a record that was
// read writes a text that reads back to the same record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "game/persistence/GameSaveFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sg::Log::SetEchoToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  sg::GameSaveFile record;
  const std::string before = record.ToJson();
  std::string error;
  if (!record.FromJson(json, &error)) {
    if (record.ToJson() != before || error.empty()) std::abort();  // a rejected text changes nothing
    return 0;
  }
  const std::string written = record.ToJson();
  sg::GameSaveFile again;
  if (!again.FromJson(written) || again.ToJson() != written) std::abort();
  return 0;
}
