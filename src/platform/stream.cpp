#include "platform/stream.h"

#include <utility>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten/em_asm.h>
#include <emscripten/emscripten.h>
#endif

namespace sg::platform {

namespace {
struct State {
  bool known = false;
  bool streaming = false;
  std::vector<std::function<void()>> waiting;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

bool ContentStreaming() {
  State& s = state();
  if (!s.known) {
    s.known = true;
#ifdef __EMSCRIPTEN__
    // boot.js sets this before the runtime starts when it will fetch stream.pack.
    s.streaming = EM_ASM_INT({ return typeof Module !== 'undefined' && Module['skyglideStream'] ? 1 : 0; }) != 0;
#endif
  }
  return s.streaming;
}

bool WhenContentStreamed(std::function<void()> fn) {
  if (!ContentStreaming()) return false;
  state().waiting.push_back(std::move(fn));
  return true;
}

void ContentStreamLanded() {
  State& s = state();
  s.known = true;
  s.streaming = false;
  // A callback may wait for more; take the list first.
  std::vector<std::function<void()>> run = std::move(s.waiting);
  s.waiting.clear();
  for (auto& fn : run)
    if (fn) fn();
}

void SetContentStreamingForTest(bool streaming) {
  State& s = state();
  s.known = true;
  s.streaming = streaming;
  if (!streaming) s.waiting.clear();
}

}  // namespace sg::platform

#ifdef __EMSCRIPTEN__
extern "C" EMSCRIPTEN_KEEPALIVE void sg_stream_landed() { sg::platform::ContentStreamLanded(); }
#endif
