// Headless: no window, no audio device; the engine feeds a fixed frame clock.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/files.h"
#include "platform/platform.h"

namespace sg::platform {

// Checks for web links and runs the engine without a window. The link check is shared: it gates
// OpenUrl here and in the SDL backend. Init must come first, since it fixes the size, the data
// folder and the zero point of the clock that the other methods report from. No events are ever
// produced, and OpenUrl only answers whether the link would be accepted.
bool IsWebLink(const std::string& url) {
  auto starts = [&](const char* p) {
    size_t n = std::strlen(p);
    if (url.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

namespace {

std::string DefaultDataDir() {
  // Where the desktop build keeps its data, so both see the same save.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/skyglide/";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/skyglide/";
  return "./skyglide-data/";
}

class NullBackend final : public Backend {
 public:
  bool Init(const Config& cfg, std::string& error) override {
    width_ = cfg.width;
    height_ = cfg.height;
    dataDir_ = cfg.dataDir.empty() ? DefaultDataDir() : cfg.dataDir;
    // Callers append file names directly, hence the closing slash. back() needs a non-empty
    // string, which both branches above give.
    if (dataDir_.back() != '/') dataDir_ += '/';
    if (!MakeDirs(dataDir_)) {
      error = "cannot create the data folder " + dataDir_;
      return false;
    }
    start_ = std::chrono::steady_clock::now();
    return true;
  }
  const char* Name() const override { return "null"; }
  bool HasWindow() const override { return false; }
  PlatformId Id() const override { return PlatformId::Linux; }
  void PollEvents(std::vector<PlatformEvent>&) override {}
  double NowSeconds() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  void DrawableSize(int& w, int& h) const override {
    w = width_;
    h = height_;
  }
  std::vector<std::string> PreferredLanguages() const override {
    // LANGUAGE / LC_ALL / LANG as the desktop locale would give them ("fr_FR.UTF-8" -> "fr-FR").
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* v = std::getenv(var);
      if (!v || !*v || std::strcmp(v, "C") == 0 || std::strcmp(v, "POSIX") == 0) continue;
      std::string s(v);
      // Keeps only the first entry, without encoding or modifier: "de_AT:de" becomes "de_AT", then
      // "de-AT". With none of these marks the whole value stays. A value such as ":en" leaves
      // nothing, and the next variable is tried.
      s = s.substr(0, s.find_first_of(":.@"));
      for (char& c : s)
        if (c == '_') c = '-';
      if (!s.empty()) return {s};
    }
    return {"en-US"};
  }
  bool OpenUrl(const std::string& url) override { return IsWebLink(url); }
  std::string DataDir() const override { return dataDir_; }
  void SleepSeconds(double s) override { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

 private:
  int width_ = 540, height_ = 960;
  std::string dataDir_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

std::unique_ptr<Backend> CreateNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace sg::platform
