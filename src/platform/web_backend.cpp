// The web page's canvas with a WebGL 2 context, through the browser's own events (html5.h).
// The desktop's SDL window code would bring its video, surface and event subsystems into the
// page's first download for a canvas the page sizes and a context the browser owns.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstring>
#include <deque>

#include "platform/files.h"
#include "platform/platform.h"

namespace sg::platform {

namespace {
constexpr const char* kCanvas = "#canvas";

// The page traps the browser's back gesture and reports it here.
bool g_backPressed = false;
// The page measures env(safe-area-inset-*) in drawable pixels.
float g_safe[4] = {0, 0, 0, 0};  // top, bottom, left, right
bool g_safeChanged = false;
// What reached the game, for the browser test: touches must not turn into mouse presses.
struct InputStats {
  int touchDowns = 0, touchMoves = 0, touchUps = 0, mouseDowns = 0, mouseFromTouchDropped = 0;
} g_inputStats;

// Events arrive from the browser between frames; PollEvents hands them over.
std::deque<PlatformEvent> g_events;

void Push(PlatformEvent::Type type, int key = 0, float x = 0, float y = 0) {
  PlatformEvent e{type};
  e.key = key;
  e.x = x;
  e.y = y;
  g_events.push_back(e);
}

double CssWidth(double& h) {
  double w = 0;
  h = 0;
  emscripten_get_element_css_size(kCanvas, &w, &h);
  return w;
}

// The canvas's size in pixels, kept from the last fit: only FitCanvas sets it, and asking the
// page for it looks the canvas up in the document on every call.
int g_canvasW = 0, g_canvasH = 0;

// The canvas's pixels follow its CSS size on the page times the device's pixel ratio.
void FitCanvas() {
  double h = 0, w = CssWidth(h);
  double ratio = emscripten_get_device_pixel_ratio();
  emscripten_set_canvas_element_size(kCanvas, static_cast<int>(std::floor(w * ratio)),
                                     static_cast<int>(std::floor(h * ratio)));
  emscripten_get_canvas_element_size(kCanvas, &g_canvasW, &g_canvasH);
}

// CSS pixels on the canvas to drawable pixels.
void ToDrawable(double cx, double cy, float& x, float& y) {
  double ch = 0, cw = CssWidth(ch);
  x = static_cast<float>(cw > 0 ? cx * g_canvasW / cw : cx);
  y = static_cast<float>(ch > 0 ? cy * g_canvasH / ch : cy);
}

// The key codes of KeyCode: ASCII for printable keys (letters in lower case), else the few
// named keys the game reads. Others report 0 and are dropped.
int KeyOf(const EmscriptenKeyboardEvent* e) {
  if (e->key[0] && !e->key[1]) {
    unsigned char c = static_cast<unsigned char>(e->key[0]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    return c < 128 ? c : 0;
  }
  if (!std::strcmp(e->key, "Escape") || !std::strcmp(e->key, "GoBack") || !std::strcmp(e->key, "SoftRight")) return 27;
  if (!std::strcmp(e->key, "Enter")) return 13;
  if (!std::strcmp(e->key, "Backspace")) return 8;
  if (!std::strcmp(e->key, "Tab")) return 9;
  return 0;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  int key = KeyOf(e);
  if (key != 0) {
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
      if (key == 27 && !e->repeat) Push(PlatformEvent::Type::BackKey);
      Push(PlatformEvent::Type::KeyDown, key);
    } else {
      Push(PlatformEvent::Type::KeyUp, key);
    }
  }
  // Backspace and Tab would move the browser's focus or history; Ctrl combinations stay the browser's.
  return (key == 8 || key == 9) && !e->ctrlKey;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  using T = PlatformEvent::Type;
  int button = e->button == 0 ? 1 : e->button == 1 ? 2 : e->button == 2 ? 3 : 0;  // left, middle, right
  float x = 0, y = 0;
  ToDrawable(static_cast<double>(e->targetX), static_cast<double>(e->targetY), x, y);
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEMOVE: Push(T::PointerMove, 0, x, y); return false;
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (button == 0) return false;
      ++g_inputStats.mouseDowns;
      Push(T::PointerDown, button, x, y);
      return true;
    default:
      if (button == 0) return false;
      Push(T::PointerUp, button, x, y);
      return false;  // released anywhere on the page (listened for on the document)
  }
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
  using T = PlatformEvent::Type;
  T kind = type == EMSCRIPTEN_EVENT_TOUCHSTART ? T::TouchDown
           : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? T::TouchMove
           : type == EMSCRIPTEN_EVENT_TOUCHEND  ? T::TouchUp
                                                : T::TouchCancel;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    float x = 0, y = 0;
    ToDrawable(static_cast<double>(t.targetX), static_cast<double>(t.targetY), x, y);
    // A cancelled touch ends like a lifted one, as the desktop's events report it.
    Push(kind == T::TouchCancel ? T::TouchUp : kind, static_cast<int>(t.identifier), x, y);
    ++(kind == T::TouchDown ? g_inputStats.touchDowns
       : kind == T::TouchMove ? g_inputStats.touchMoves
                              : g_inputStats.touchUps);
  }
  // A touch's start and end are the page's (no scrolling or zooming, no mouse events made
  // from them); the canvas's touch-action already keeps moves from scrolling.
  return kind != T::TouchMove;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*) {
  FitCanvas();
  PlatformEvent r{PlatformEvent::Type::Resized};
  r.width = g_canvasW;
  r.height = g_canvasH;
  g_events.push_back(r);
  return false;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void*) {
  Push(type == EMSCRIPTEN_EVENT_FOCUS ? PlatformEvent::Type::FocusGained : PlatformEvent::Type::FocusLost);
  return false;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  Push(e->hidden ? PlatformEvent::Type::EnterBackground : PlatformEvent::Type::EnterForeground);
  return false;
}

// Returning true prevents the default, which is what lets the browser restore the context.
EM_BOOL OnContextLost(int, const void*, void*) {
  Push(PlatformEvent::Type::ContextLost);
  return true;
}
EM_BOOL OnContextRestored(int, const void*, void*) {
  Push(PlatformEvent::Type::ContextRestored);
  return true;
}

// The browser's languages, one a line, into buf (cut at size bytes).
EM_JS(void, sg_web_languages, (char* buf, int size), {
  var list = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ""];
  stringToUTF8(Array.prototype.join.call(list, '\n'), buf, size);
});

EM_JS(int, sg_web_open_url, (const char* url), {
  return window.open(UTF8ToString(url), '_blank') ? 1 : 0;
});

class WebBackend final : public Backend {
 public:
  bool Init(const Config&, std::string& error) override {
    FitCanvas();
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    // What the game draws needs: an opaque canvas with a depth buffer, no multisampling.
    attrs.alpha = false;
    attrs.depth = true;
    attrs.stencil = false;
    attrs.antialias = false;
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.enableExtensionsByDefault = false;
    gl_ = emscripten_webgl_create_context(kCanvas, &attrs);
    if (gl_ <= 0 || emscripten_webgl_make_context_current(gl_) != EMSCRIPTEN_RESULT_SUCCESS) {
      error = "WebGL 2 context: the browser refused it (" + std::to_string(static_cast<long long>(gl_)) + ")";
      return false;
    }
    emscripten_set_keydown_callback(kCanvas, nullptr, true, OnKey);
    emscripten_set_keyup_callback(kCanvas, nullptr, true, OnKey);
    emscripten_set_mousedown_callback(kCanvas, nullptr, true, OnMouse);
    emscripten_set_mousemove_callback(kCanvas, nullptr, true, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, OnMouse);
    emscripten_set_touchstart_callback(kCanvas, nullptr, true, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, true, OnTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, true, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, true, OnTouch);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnResize);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnFocus);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnFocus);
    emscripten_set_visibilitychange_callback(nullptr, true, OnVisibility);
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, true, OnContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, true, OnContextRestored);
    dataDir_ = "/data/";  // mounted and filled from IndexedDB by the page before start
    if (!MakeDirs(dataDir_)) {
      error = "cannot create the data folder " + dataDir_;
      return false;
    }
    return true;
  }

  void Shutdown() override {
    if (gl_ > 0) emscripten_webgl_destroy_context(gl_);
    gl_ = 0;
  }

  const char* Name() const override { return "web"; }
  bool HasWindow() const override { return true; }
  PlatformId Id() const override { return PlatformId::Web; }

  void PollEvents(std::vector<PlatformEvent>& out) override {
    using T = PlatformEvent::Type;
    if (g_backPressed) {
      g_backPressed = false;
      out.push_back({T::BackKey});
    }
    if (g_safeChanged) {
      g_safeChanged = false;
      PlatformEvent r{T::Resized};
      DrawableSize(r.width, r.height);
      out.push_back(r);
    }
    out.insert(out.end(), g_events.begin(), g_events.end());
    g_events.clear();
  }

  double NowSeconds() override { return emscripten_get_now() / 1000.0; }
  // The browser shows the canvas after each animation frame; the frame paces the loop.
  void Present() override {}
  void SetVSync(int) override {}
  void DrawableSize(int& w, int& h) const override {
    w = g_canvasW;
    h = g_canvasH;
  }
  void WindowSize(int& w, int& h) const override {
    double ch = 0, cw = CssWidth(ch);
    w = static_cast<int>(cw);
    h = static_cast<int>(ch);
  }

  std::vector<std::string> PreferredLanguages() const override {
    std::vector<std::string> out;
    char list[1024] = {};
    sg_web_languages(list, sizeof list);
    {
      std::string all = list;
      std::size_t start = 0;
      while (start <= all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        if (end > start) out.push_back(all.substr(start, end - start));
        start = end + 1;
      }
    }
    if (out.empty()) out.push_back("en-US");
    return out;
  }

  bool OpenUrl(const std::string& url) override {
    if (!IsWebLink(url)) return false;
    return sg_web_open_url(url.c_str()) != 0;
  }

  std::string DataDir() const override { return dataDir_; }

  void SyncDataDir() override {
    EM_ASM({
      if (Module['skyglideSync']) Module['skyglideSync']();
    });
  }

  void SafeAreaInsets(float& top, float& bottom, float& left, float& right) const override {
    top = g_safe[0];
    bottom = g_safe[1];
    left = g_safe[2];
    right = g_safe[3];
  }

 private:
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl_ = 0;
  std::string dataDir_;
};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void sg_back_pressed() { g_backPressed = true; }
extern "C" EMSCRIPTEN_KEEPALIVE void sg_set_safe_area(float top, float bottom, float left, float right) {
  auto clean = [](float v) { return v > 0 && v < 10000 ? v : 0.0f; };
  g_safe[0] = clean(top);
  g_safe[1] = clean(bottom);
  g_safe[2] = clean(left);
  g_safe[3] = clean(right);
  g_safeChanged = true;
}
// 0 touch downs, 1 touch moves, 2 touch ups, 3 mouse presses, 4 mouse events made from touches and dropped.
extern "C" EMSCRIPTEN_KEEPALIVE int sg_input_stats(int which) {
  const int v[] = {g_inputStats.touchDowns, g_inputStats.touchMoves, g_inputStats.touchUps, g_inputStats.mouseDowns,
                   g_inputStats.mouseFromTouchDropped};
  return which >= 0 && which < 5 ? v[which] : -1;
}

std::unique_ptr<Backend> CreateWebBackend() { return std::make_unique<WebBackend>(); }

}  // namespace sg::platform
