// Runs the real skyglide-service in a child process on the loopback and talks
// to it over HTTP. The engine comes from SKYGLIDE_SERVICE_DB ("sqlite", the
// default, or a postgresql:// URL of a throwaway cluster), the port from
// SKYGLIDE_SERVICE_PORT.
#pragma once

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service/Db.h"

namespace svctest {

using nlohmann::json;

// A variable that is set but empty counts as unset, so SKYGLIDE_SERVICE_PORT="" yields the
// fallback instead of empty text that std::stoi would throw on.
inline std::string Env(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

inline bool UsingPostgres() { return Env("SKYGLIDE_SERVICE_DB", "sqlite").rfind("postgres", 0) == 0; }
inline int Port() { return std::stoi(Env("SKYGLIDE_SERVICE_PORT", "8161")); }

struct Reply {
  int status = 0;  // 0: no answer at all
  json body;
  httplib::Headers headers;
  // A missing header and one with an empty value both come back as an empty string.
  std::string Header(const std::string& k) const {
    auto it = headers.find(k);
    return it == headers.end() ? std::string() : it->second;
  }
};

class Http {
 public:
  explicit Http(int port) : client_("127.0.0.1", port) {
    client_.set_connection_timeout(2);
    client_.set_read_timeout(10);
  }
  Reply Call(const std::string& method, const std::string& path, const std::string& token = "",
             const std::string& body = "", httplib::Headers extra = {}) {
    if (!token.empty()) extra.emplace("Authorization", "Bearer " + token);
    // GET and DELETE drop the body argument, and a method name that is none of the four compared
    // here goes out as OPTIONS.
    httplib::Result r = method == "GET"      ? client_.Get(path.c_str(), extra)
                        : method == "POST"   ? client_.Post(path.c_str(), extra, body, "application/json")
                        : method == "PUT"    ? client_.Put(path.c_str(), extra, body, "application/json")
                        : method == "DELETE" ? client_.Delete(path.c_str(), extra)
                                             : client_.Options(path.c_str(), extra);
    Reply out;
    // Without an HTTP answer (refused, timed out) the reply keeps status 0, which lets Start()
    // poll a server that is not listening yet.
    if (!r) return out;
    out.status = r->status;
    out.headers = r->headers;
    // With exceptions off, a body that is not JSON becomes a discarded value, so callers can still
    // check the status of an empty or plain-text reply.
    out.body = json::parse(r->body, nullptr, false);
    return out;
  }
  Reply Get(const std::string& path, const std::string& token = "") { return Call("GET", path, token); }
  Reply Post(const std::string& path, const std::string& token, const json& body) {
    return Call("POST", path, token, body.dump());
  }
  Reply Put(const std::string& path, const std::string& token, const json& body) {
    return Call("PUT", path, token, body.dump());
  }

 private:
  httplib::Client client_;
};

class ServiceProcess {
 public:
  ServiceProcess() {
    // The process id separates test programs running side by side, and the counter separates
    // instances within one program.
    dir_ = std::filesystem::temp_directory_path() /
           ("skyglide-svc-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    db_ = UsingPostgres() ? Env("SKYGLIDE_SERVICE_DB", "") : "sqlite:" + (dir_ / "service.db").string();
    // SQLite starts empty because its file lies in the new directory; a PostgreSQL database
    // outlives the instance, so its schema is dropped and recreated.
    if (UsingPostgres()) {
      // Each test starts from an empty database.
      auto db = sgs::OpenDatabase({db_, 0});
      auto c = db->Connect();
      c->Query("DROP SCHEMA public CASCADE");
      c->Query("CREATE SCHEMA public");
    }
  }
  ~ServiceProcess() {
    // The server has to be gone before its directory is deleted, since its log and SQLite file are
    // in there.
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const std::string& DbUrl() const { return db_; }
  std::filesystem::path Dir() const { return dir_; }

  // Starts the server with the test's options; false when it exits or never answers.
  bool Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {Env("SKYGLIDE_SERVICE_BIN", SKYGLIDE_SERVICE_BIN), "--db", db_, "--port",
                                     std::to_string(Port())};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = ::open((dir_ / "service.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      ::dup2(fd, 2);
      ::dup2(fd, 1);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      // execv finds the end of the arguments by this null pointer. The other pointers refer into
      // args, which stays alive until the program is replaced.
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    Http http(Port());
    // Up to 200 polls with 25 ms between them: about 5 seconds of waiting, plus the time the
    // requests take.
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The child has been reaped, so its id is forgotten; otherwise a later Stop() would signal
        // a number the system may have given to another process.
        pid_ = -1;
        return false;
      }
      if (http.Get("/v1/health").status == 200) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // The child is still running here and pid_ is kept, so Stop(), Kill() or the destructor can
    // end it.
    return false;
  }
  // SIGTERM and wait: the graceful way.
  void Stop() { Signal(SIGTERM); }
  // SIGKILL: the machine's plug pulled from under the process.
  void Kill() { Signal(SIGKILL); }
  // Holds 0 until an exit has been collected, and -1 when a signal ended the process instead of a
  // normal exit.
  int ExitCode() const { return exitCode_; }

  std::string Log() const {
    std::ifstream in(dir_ / "service.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  void Signal(int sig) {
    // kill() treats 0 and -1 as groups of processes, so it must not be called without a child.
    // This also makes a second Stop() do nothing.
    if (pid_ <= 0) return;
    ::kill(pid_, sig);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
  }

  static inline int counter_ = 0;
  std::filesystem::path dir_;
  std::string db_;
  pid_t pid_ = -1;
  int exitCode_ = 0;
};

}  // namespace svctest
