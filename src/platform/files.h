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

// Writes that a frame may start: through the engine's background writer (file_writer.h)
// while it runs one (natively), else at once (the web page, tools). A replacement keeps
// WriteFileAtomic's guarantees; `done` hears the outcome on this thread, later or before the
// call returns; false when it ran at once and failed. The functions above that read, test, move or write a file first wait for
// its queued writes, so the game always sees its own last write.
struct WriteResult {
  const std::string& path;
  bool ok;
  const std::string& error;  // empty when ok
};
using WriteDone = void (*)(void* context, const WriteResult& result);
bool WriteFileAtomicLater(const std::string& path, std::string_view data, WriteDone done = nullptr,
                          void* context = nullptr);
bool WriteFileAtomicLater(const std::string& path, const std::string& tmp, std::string_view data, WriteDone done,
                          void* context);
// Appends `data`; with `rotateBytes` > 0 a file the data would take past that size first
// moves to `rotated` (replacing the one there).
bool AppendFileLater(const std::string& path, std::string_view data, long long rotateBytes, const std::string& rotated,
                     WriteDone done, void* context);
// Every queued write on the disk and its outcome delivered (before the app may be killed).
void FlushFileWrites();
// The outcomes of the writes finished since the last call (the engine calls it every frame).
void DeliverFileWrites();

}  // namespace sg::platform
