// SDL2 window with an OpenGL ES 3.0 context: the desktop window (the web page has its own
// canvas backend, web_backend.cpp).
#include <SDL2/SDL.h>

#include <cstring>

#include "platform/files.h"
#include "platform/platform.h"

namespace sg::platform {

namespace {

// Runs the game in an SDL window with an OpenGL ES context. Init creates the window, then the
// context, then the data folder; drawing, sizes and events depend on that window until Shutdown.
// PollEvents turns SDL's queue into PlatformEvents, with pointer and touch positions both given in
// drawable pixels, whatever the display's scaling.
class SdlBackend final : public Backend {
 public:
  bool Init(const Config& cfg, std::string& error) override {
    // Makes Android's back button arrive as the SDLK_AC_BACK key, which PollEvents turns into
    // BackKey, instead of the system acting on it.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive as touches only
    // The reverse direction is off too: a mouse click must not also appear as a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
      error = std::string("SDL_Init: ") + SDL_GetError();
      return false;
    }
    // These attributes are read when the window and context are created, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cfg.width, cfg.height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      error = std::string("SDL_CreateWindow: ") + SDL_GetError();
      return false;
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
      error = std::string("OpenGL ES 3.0 context: ") + SDL_GetError();
      return false;
    }
    SDL_GL_MakeCurrent(window_, gl_);
    SetVSync(1);
    if (!cfg.dataDir.empty()) {
      dataDir_ = cfg.dataDir;
    } else if (char* p = SDL_GetPrefPath("", "skyglide")) {
      dataDir_ = p;
      SDL_free(p);
    } else {
      dataDir_ = "./skyglide-data/";
    }
    if (dataDir_.back() != '/') dataDir_ += '/';
    if (!MakeDirs(dataDir_)) {
      error = "cannot create the data folder " + dataDir_;
      return false;
    }
    return true;
  }

  // The context goes before the window it draws to. The null checks let this follow an Init that
  // failed halfway. SDL_Quit ends every SDL subsystem, not just those started here.
  void Shutdown() override {
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    gl_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
  }

  const char* Name() const override { return "sdl"; }
  bool HasWindow() const override { return true; }
  PlatformId Id() const override { return PlatformId::Linux; }

  // Empties SDL's queue on each call and appends to `out` in arrival order; what the vector
  // already holds stays.
  void PollEvents(std::vector<PlatformEvent>& out) override {
    using T = PlatformEvent::Type;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: out.push_back({T::Quit}); break;
        case SDL_APP_WILLENTERBACKGROUND: out.push_back({T::EnterBackground}); break;
        case SDL_APP_DIDENTERFOREGROUND: out.push_back({T::EnterForeground}); break;
        case SDL_WINDOWEVENT:
          switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back({T::FocusGained}); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back({T::FocusLost}); break;
            // A minimised window or a hidden browser tab counts as the app in the background.
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN: out.push_back({T::EnterBackground}); break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN: out.push_back({T::EnterForeground}); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
              PlatformEvent r{T::Resized};
              // The event's own size is in window units, so the drawable is asked instead: on a
              // display scaled by 2, a 540-wide window reports 1080.
              DrawableSize(r.width, r.height);
              out.push_back(r);
              break;
            }
            default: break;
          }
          break;
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
            // Holding the key gives one BackKey, while KeyDown below is sent for repeats as well.
            // Escape therefore yields both events on its first press.
            if (!e.key.repeat) out.push_back({T::BackKey});
          }
          out.push_back({e.key.repeat ? T::KeyDown : T::KeyDown, static_cast<int>(e.key.keysym.sym)});
          break;
        case SDL_KEYUP: out.push_back({T::KeyUp, static_cast<int>(e.key.keysym.sym)}); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: {
          // SDL_Event is a union, so the motion or button member must be picked by type, here and
          // for the position below. Mouse events that SDL derived from a touch are dropped, as the
          // finger events already report it.
          if ((e.type == SDL_MOUSEMOTION ? e.motion.which : e.button.which) == SDL_TOUCH_MOUSEID) {
            break;
          }
          PlatformEvent p{e.type == SDL_MOUSEBUTTONDOWN ? T::PointerDown
                          : e.type == SDL_MOUSEBUTTONUP ? T::PointerUp
                                                        : T::PointerMove};
          int x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
          int y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
          p.key = e.type == SDL_MOUSEMOTION ? 0 : e.button.button;
          // Mouse positions come in window units and need scaling to match the touch coordinates.
          ToDrawable(static_cast<float>(x), static_cast<float>(y), p.x, p.y);
          out.push_back(p);
          break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          PlatformEvent p{e.type == SDL_FINGERDOWN ? T::TouchDown : e.type == SDL_FINGERUP ? T::TouchUp : T::TouchMove};
          p.key = static_cast<int>(e.tfinger.fingerId);
          int w = 0, h = 0;
          DrawableSize(w, h);
          // Finger positions are fractions of the window from 0 to 1: 0.5 across a 1080-pixel
          // drawable gives 540.
          p.x = e.tfinger.x * w;
          p.y = e.tfinger.y * h;
          out.push_back(p);
          break;
        }
        default: break;
      }
    }
  }

  double NowSeconds() override {
    // The counter starts at an arbitrary point, so only differences between two calls mean
    // anything.
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
  }
  void Present() override { SDL_GL_SwapWindow(window_); }
  void SetVSync(int interval) override {
    // An interval of 2 or more is tried first; if the driver refuses it, plain vsync (1) is used.
    // Zero and negative values both turn vsync off.
    if (interval > 1 && SDL_GL_SetSwapInterval(interval) == 0) return;
    SDL_GL_SetSwapInterval(interval > 0 ? 1 : 0);
  }
  void DrawableSize(int& w, int& h) const override { SDL_GL_GetDrawableSize(window_, &w, &h); }
  void WindowSize(int& w, int& h) const override { SDL_GetWindowSize(window_, &w, &h); }

  std::vector<std::string> PreferredLanguages() const override {
    std::vector<std::string> out;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
      // The array ends with an entry whose language is null, and one SDL_free releases it whole.
      // The country may be missing: "en" with "US" gives "en-US", without it just "en".
      for (SDL_Locale* l = locales; l->language; ++l) {
        std::string tag = l->language;
        if (l->country) tag += std::string("-") + l->country;
        out.push_back(tag);
      }
      SDL_free(locales);
    }
    // Covers both a null result and an empty list, so callers always get at least one language.
    if (out.empty()) out.push_back("en-US");
    return out;
  }

  bool OpenUrl(const std::string& url) override {
    // SDL_OpenURL hands other schemes, local files among them, to the system too, so the check has
    // to come before it.
    if (!IsWebLink(url)) return false;
    return SDL_OpenURL(url.c_str()) == 0;
  }

  std::string DataDir() const override { return dataDir_; }


  std::string GpuDescription() const override { return {}; }
  void SleepSeconds(double s) override {
    // Fractions of a millisecond are cut off: 0.0167 s waits 16 ms. Negative values must not reach
    // the conversion to an unsigned count, where they would not fit.
    if (s > 0) SDL_Delay(static_cast<Uint32>(s * 1000.0));
  }

 private:
  // Scales by the ratio of drawable to window size, separately per axis: with a 540-wide window
  // and a 1080-wide drawable, x = 100 becomes 200. A window size of zero leaves the value as it is
  // rather than dividing by it.
  void ToDrawable(float wx, float wy, float& dx, float& dy) const {
    int ww = 1, wh = 1, w = 1, h = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &w, &h);
    dx = wx * (ww > 0 ? static_cast<float>(w) / ww : 1.0f);
    dy = wy * (wh > 0 ? static_cast<float>(h) / wh : 1.0f);
  }
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  std::string dataDir_;
};

}  // namespace


std::unique_ptr<Backend> CreateSdlBackend() { return std::make_unique<SdlBackend>(); }

}  // namespace sg::platform
