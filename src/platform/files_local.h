// The file system's own operations, for the writer's worker: they go straight to the disk,
// without waiting for the queued jobs of the same file as the functions of files.h do.
#pragma once

#include <string>
#include <string_view>

namespace sg::platform::detail {

bool WriteFileAtomicNow(const std::string& path, const std::string& tmp, std::string_view data, std::string* error);
// Appends `data`; with `rotateBytes` > 0 a file it would take past that size first moves to
// `rotated` (the one there is replaced).
bool AppendFileNow(const std::string& path, std::string_view data, long long rotateBytes, const std::string& rotated,
                   std::string* error);

}  // namespace sg::platform::detail
