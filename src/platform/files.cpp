#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/file_writer.h"
#include "platform/files_local.h"

namespace fs = std::filesystem;

namespace sg::platform {

namespace {
// What the game reads, tests or moves it has written first: its queued writes go first.
void AwaitWrites(const std::string& path) {
  if (FileWriter* w = FileWriter::Shared()) w->FlushFile(path);
}
}  // namespace

// stdio, not streams: iostreams would add a fifth to the page's code.
std::optional<std::string> ReadFile(const std::string& path) {
  AwaitWrites(path);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string out;
  char buf[16384];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) return std::nullopt;
  return out;
}

namespace {
// Writes every byte, through short writes and signals.
bool WriteAll(int fd, const char* data, size_t size, int& err) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The rename itself is only durable once the folder's entry is on the disk too.
void SyncFolder(const char* dir) {
  int fd = ::open(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
void SyncFolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return SyncFolder(".");
  if (slash == 0) return SyncFolder("/");
  // The folder's name on the stack: saves made in a run's frames allocate nothing.
  char dir[1024];
  if (slash >= sizeof dir) return SyncFolder(path.substr(0, slash).c_str());
  std::memcpy(dir, path.data(), slash);
  dir[slash] = 0;
  SyncFolder(dir);
}
}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& data, std::string* error) {
  return WriteFileAtomic(path, path + ".tmp", data, error);
}

bool WriteFileAtomic(const std::string& path, const std::string& tmp, std::string_view data, std::string* error) {
  AwaitWrites(path);
  return detail::WriteFileAtomicNow(path, tmp, data, error);
}

bool detail::WriteFileAtomicNow(const std::string& path, const std::string& tmp, std::string_view data,
                                std::string* error) {
  // The old file stays whole until the new one is entirely on the disk: written, flushed to
  // the device, then renamed over it. A full disk or a crash at any point leaves one or the
  // other, never a torn or empty file.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = "cannot create " + tmp + ": " + std::strerror(errno);
    return false;
  }
  int err = 0;
  bool ok = WriteAll(fd, data.data(), data.size(), err);
  if (ok && ::fsync(fd) != 0) ok = false, err = errno;
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  if (!ok) {
    ::unlink(tmp.c_str());
    if (error) *error = "cannot write " + tmp + ": " + std::strerror(err);
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    err = errno;
    ::unlink(tmp.c_str());
    if (error) *error = "cannot replace " + path + ": " + std::strerror(err);
    return false;
  }
  SyncFolderOf(path);
  return true;
}

bool detail::AppendFileNow(const std::string& path, std::string_view data, long long rotateBytes,
                           const std::string& rotated, std::string* error) {
  // Past the limit the file moves aside (one older file is kept) and a new one begins. Only
  // a regular file is measured: a folder in its place opens too and reports a size of
  // LLONG_MAX; it is left for the write below to fail on.
  struct stat st {};
  if (rotateBytes > 0 && !rotated.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<long long>(st.st_size) > rotateBytes - static_cast<long long>(data.size())) {
    ::unlink(rotated.c_str());
    if (::rename(path.c_str(), rotated.c_str()) != 0) {
      if (error) *error = "cannot move it aside to " + rotated;
      return false;
    }
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (error) *error = std::string("cannot write: ") + std::strerror(errno);
    return false;
  }
  int err = 0;
  bool ok = WriteAll(fd, data.data(), data.size(), err);
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  if (!ok && error) *error = std::string("cannot write: ") + std::strerror(err);
  return ok;
}

void ReportFullFileWrites() {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool FileExists(const std::string& path) {
  AwaitWrites(path);
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool RemoveFile(const std::string& path) {
  AwaitWrites(path);
  std::error_code ec;
  return fs::remove(path, ec);
}

bool RenameFile(const std::string& from, const std::string& to) {
  AwaitWrites(from);
  AwaitWrites(to);
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

bool MakeDirs(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return fs::is_directory(path, ec);
}

std::vector<std::string> ListDir(const std::string& path) {
  if (FileWriter* w = FileWriter::Shared()) w->FlushFolder(path);
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path().filename().string());
  return out;
}

std::string ExecutableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace sg::platform
