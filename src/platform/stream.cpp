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
  bool page = false;  // the page's content folder, filled by boot.js and the downloads
  unsigned generation = 0;
  std::vector<std::function<void()>> waiting;
};
State& state() {
  static State s;
  return s;
}
State& known() {
  State& s = state();
  if (!s.known) {
    s.known = true;
#ifdef __EMSCRIPTEN__
    // boot.js sets this before the runtime starts when it will fetch stream.pack.
    s.streaming = EM_ASM_INT({ return typeof Module !== 'undefined' && Module['skyglideStream'] ? 1 : 0; }) != 0;
    s.page = s.streaming;
    s.generation = s.page ? 1 : 0;
#endif
  }
  return s;
}
}  // namespace

bool ContentStreaming() { return known().streaming; }

unsigned ContentGeneration() {
  State& s = known();
  return s.page ? s.generation : 0;
}

void ContentLanded() {
  State& s = known();
  if (s.page) ++s.generation;
}

bool WhenContentStreamed(std::function<void()> fn) {
  if (!ContentStreaming()) return false;
  state().waiting.push_back(std::move(fn));
  return true;
}

void ContentStreamLanded() {
  State& s = known();
  s.streaming = false;
  ContentLanded();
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

void SetPageContentForTest(bool page) {
  State& s = known();
  s.page = page;
  s.generation = page ? 1 : 0;
}

}  // namespace sg::platform

#ifdef __EMSCRIPTEN__
extern "C" EMSCRIPTEN_KEEPALIVE void sg_stream_landed() { sg::platform::ContentStreamLanded(); }
#endif
