// Files in the data folder. Writes go to a temporary file renamed over the
// target, so a crash mid-write never leaves a torn file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sg::platform {

std::optional<std::string> ReadFile(const std::string& path);
bool WriteFileAtomic(const std::string& path, const std::string& data, std::string* error = nullptr);
// The same through the given temporary file ("<path>.tmp"): with both names kept by the
// caller, a write allocates nothing unless it fails.
bool WriteFileAtomic(const std::string& path, const std::string& tmp, std::string_view data, std::string* error);
// A write past the process's file-size limit fails with an error instead of ending the
// process, so the save code can keep the old file and say so.
void ReportFullFileWrites();
bool FileExists(const std::string& path);
bool RemoveFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
bool MakeDirs(const std::string& path);
std::vector<std::string> ListDir(const std::string& path);
// Folder of the running program (empty when unknown).
std::string ExecutableDir();

}  // namespace sg::platform
