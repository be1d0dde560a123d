// The platform backend: the only code that talks to the window system, the
// browser and the operating system. The engine drives one backend: SDL2 for the
// desktop window, the page's canvas for the web build, null for headless runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace sg::platform {

enum class PlatformId { Linux, Windows, MacOS, Web, Android, IOS };

struct PlatformEvent {
  enum class Type {
    Quit,
    FocusGained,
    FocusLost,
    EnterBackground,
    EnterForeground,
    Resized,
    BackKey,
    KeyDown,
    KeyUp,
    PointerDown,
    PointerMove,
    PointerUp,
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
    ContextLost,
    ContextRestored,
  };
  Type type;
  int key = 0;          // key code (KeyDown/KeyUp), button (Pointer*), finger id (Touch*)
  float x = 0, y = 0;   // pixels from the top left
  int width = 0, height = 0;  // Resized
};

struct Config {
  bool headless = false;
  int width = 540, height = 960;
  std::string title = "Skyglide";
  std::string dataDir;  // overrides the platform's data folder when set
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool Init(const Config& cfg, std::string& error) = 0;
  virtual void Shutdown() {}
  virtual const char* Name() const = 0;
  virtual bool HasWindow() const = 0;
  virtual PlatformId Id() const = 0;
  virtual void PollEvents(std::vector<PlatformEvent>& out) = 0;
  // Monotonic seconds.
  virtual double NowSeconds() = 0;
  virtual void Present() {}
  virtual void SetVSync(int /*interval*/) {}
  virtual void DrawableSize(int& w, int& h) const = 0;
  virtual void WindowSize(int& w, int& h) const { DrawableSize(w, h); }
  // Device languages, most preferred first, as BCP 47 tags ("en-US", "zh-Hant").
  virtual std::vector<std::string> PreferredLanguages() const = 0;
  // Opens an http/https link in the browser; anything else is refused.
  virtual bool OpenUrl(const std::string& url) = 0;
  // Persistent folder for the save, preferences and logs; ends with "/".
  virtual std::string DataDir() const = 0;
  // Persists the data folder where the platform needs it (the web page's IndexedDB).
  virtual void SyncDataDir() {}
  virtual std::string GpuDescription() const { return {}; }
  virtual void SetOrientationPortrait(bool /*locked*/) {}
  // Pixels of the drawable that notches and rounded corners cover (the web page reports them).
  virtual void SafeAreaInsets(float& top, float& bottom, float& left, float& right) const {
    top = bottom = left = right = 0;
  }
  virtual void SleepSeconds(double /*s*/) {}
};

std::unique_ptr<Backend> CreateNullBackend();
// SDL2 window (desktop); null where SDL is not linked.
std::unique_ptr<Backend> CreateSdlBackend();
// The web page's canvas and the browser's events (web builds only).
std::unique_ptr<Backend> CreateWebBackend();

// True for http:// and https:// links (case-insensitive scheme).
bool IsWebLink(const std::string& url);

}  // namespace sg::platform
