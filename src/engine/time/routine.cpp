#include "engine/time/routine.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"

namespace sg {

// One started routine with the routines it awaits; `leaf` is the one waiting.
struct RoutineChain {
  uint64_t id = 0;
  Component* host = nullptr;
  Routine::Handle root;
  Routine::Handle leaf;
  bool running = false;
  bool stopRequested = false;
  bool finished = false;

  // The host's count only gates the stop scan; drop the host before it can dangle.
  void Detach() {
    if (host) --host->runningRoutines_;
    host = nullptr;
  }
};

namespace {
struct Scheduler {
  std::vector<std::unique_ptr<RoutineChain>> chains;
  // Finished chains, kept for the next start: starting a routine in a frame allocates nothing
  // once as many have run at a time before.
  std::vector<std::unique_ptr<RoutineChain>> spare;
  uint64_t nextId = 1;
  bool hasFinished = false;
};
Scheduler& sched() {
  static Scheduler s = [] {
    Scheduler x;
    x.chains.reserve(128);
    x.spare.reserve(128);
    return x;
  }();
  return s;
}

void Finish(RoutineChain& c) {
  if (c.finished) return;
  c.finished = true;
  if (c.root) c.root.destroy();
  c.root = {};
  c.leaf = {};
  c.Detach();
  sched().hasFinished = true;
}

// Resumes the waiting routine and keeps going while control moves between a
// routine and the ones it awaits: a new child starts at once, a finished child
// hands back to its parent at once.
void Run(RoutineChain& c) {
  c.running = true;
  for (;;) {
    Routine::Handle h = c.leaf;
    h.resume();
    if (c.stopRequested) break;
    if (c.leaf != h) continue;  // h awaited a child: start it
    if (h.done() && h.promise().parent) {
      c.leaf = h.promise().parent;
      c.leaf.promise().wait = WaitKind::None;
      continue;
    }
    break;
  }
  c.running = false;
  if (c.stopRequested || c.root.done()) Finish(c);
}

bool Ready(const Routine::promise_type& p) {
  switch (p.wait) {
    case WaitKind::Seconds: return Time::timeAsDouble() >= p.until;
    case WaitKind::RealSeconds: return Time::realtimeAsDouble() >= p.until;
    case WaitKind::Until: return !p.predicate || p.predicate();
    case WaitKind::NextFrame: return Time::frameCount() > p.frame;
    case WaitKind::NextFixedStep: return false;
    case WaitKind::None: return true;
    case WaitKind::Child: return false;
  }
  return false;
}

// A host marked for destruction stops its routines at once, like its Refs.
bool HostGone(RoutineChain& c) {
  if (!c.host || c.host->IsAlive()) return false;
  Finish(c);
  return true;
}

void Compact() {
  Scheduler& s = sched();
  if (!s.hasFinished) return;
  s.hasFinished = false;
  auto& v = s.chains;
  size_t kept = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i]->finished)
      s.spare.push_back(std::move(v[i]));
    else
      v[kept++] = std::move(v[i]);
  }
  v.resize(kept);
}
}  // namespace

namespace {
// Routine frames by size class (64-byte steps up to 4 KiB); larger frames, which
// no routine of ours has, go to the heap each time. Main thread only, as routines are.
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kFrameClasses = 64;
struct FreeFrame {
  FreeFrame* next;
};
FreeFrame* g_freeFrames[kFrameClasses] = {};

std::size_t FrameClass(std::size_t size) { return (size + kFrameStep - 1) / kFrameStep; }
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  std::size_t c = FrameClass(size);
  if (c >= kFrameClasses) return ::operator new(size);
  if (FreeFrame* f = g_freeFrames[c]) {
    g_freeFrames[c] = f->next;
    return f;
  }
  return ::operator new(c * kFrameStep);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
  std::size_t c = FrameClass(size);
  if (c >= kFrameClasses) {
    ::operator delete(p);
    return;
  }
  auto* f = static_cast<FreeFrame*>(p);
  f->next = g_freeFrames[c];
  g_freeFrames[c] = f;
}

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("Routine failed: ") + e.what());
  } catch (...) {
    Log::Error("Routine failed with an unknown exception");
  }
}

void Routine::await_suspend(Handle parent) {
  promise_type& child = h_.promise();
  child.chain = parent.promise().chain;
  child.parent = parent;
  parent.promise().wait = WaitKind::Child;
  if (child.chain) child.chain->leaf = h_;
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  p.wait = WaitKind::Seconds;
  p.until = Time::timeAsDouble() + seconds;
}
void WaitRealSeconds::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  p.wait = WaitKind::RealSeconds;
  p.until = Time::realtimeAsDouble() + seconds;
}
void WaitUntil::await_suspend(Routine::Handle h) {
  auto& p = h.promise();
  p.wait = WaitKind::Until;
  p.predicate = std::move(predicate);
}
void WaitWhile::await_suspend(Routine::Handle h) {
  auto& p = h.promise();
  p.wait = WaitKind::Until;
  p.predicate = [pred = std::move(predicate)] { return !pred(); };
}
void NextFrame::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  p.wait = WaitKind::NextFrame;
  p.frame = Time::frameCount();
}
void NextFixedStep::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  p.wait = WaitKind::NextFixedStep;
  p.step = Time::fixedStepCount();
}

Coroutine Routines::Start(Component* host, Routine r) {
  if (!r) return {};
  if (host && (!host->IsAlive() || !host->gameObject() || !host->gameObject()->activeInHierarchy())) {
    Log::Error("Coroutine couldn't be started because the game object '" + (host->gameObject() ? host->name() : std::string()) +
               "' is inactive!");
    return {};
  }
  Scheduler& s = sched();
  std::unique_ptr<RoutineChain> chain;
  if (s.spare.empty()) {
    chain = std::make_unique<RoutineChain>();
  } else {
    chain = std::move(s.spare.back());
    s.spare.pop_back();
    *chain = RoutineChain{};
  }
  RoutineChain& c = *chain;
  c.id = s.nextId++;
  c.host = host;
  c.root = r.release();
  c.leaf = c.root;
  c.root.promise().chain = &c;
  if (host) ++host->runningRoutines_;
  s.chains.push_back(std::move(chain));
  uint64_t id = c.id;
  Run(c);
  return Coroutine{id};
}

void Routines::Reserve(int chains, int framesPerSize, std::size_t largestFrame) {
  Scheduler& s = sched();
  while (static_cast<int>(s.spare.size()) < chains) s.spare.push_back(std::make_unique<RoutineChain>());
  const std::size_t last = std::min(FrameClass(largestFrame), kFrameClasses - 1);
  for (std::size_t c = 1; c <= last; ++c) {
    int have = 0;
    for (FreeFrame* f = g_freeFrames[c]; f; f = f->next) ++have;
    for (; have < framesPerSize; ++have) {
      auto* f = static_cast<FreeFrame*>(::operator new(c * kFrameStep));
      f->next = g_freeFrames[c];
      g_freeFrames[c] = f;
    }
  }
}

void Routines::Stop(Coroutine handle) {
  if (!handle) return;
  for (auto& c : sched().chains)
    if (c->id == handle.id && !c->finished) {
      c->Detach();
      if (c->running) c->stopRequested = true;
      else Finish(*c);
      return;
    }
}

void Routines::StopAll(Component* host) {
  if (!host) return;
  for (auto& c : sched().chains)
    if (c->host == host && !c->finished) {
      c->Detach();
      if (c->running) c->stopRequested = true;
      else Finish(*c);
    }
}

bool Routines::IsRunning(Coroutine handle) {
  for (auto& c : sched().chains)
    if (c->id == handle.id) return !c->finished && !c->stopRequested;
  return false;
}

int Routines::RunningCount() {
  int n = 0;
  for (auto& c : sched().chains) n += !c->finished;
  return n;
}

namespace {
// One pass over the routines started before it; `ready` picks the ones to resume.
template <class Ready>
void ResumePass(Ready ready) {
  auto& v = sched().chains;
  size_t n = v.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineChain& c = *v[i];
    if (c.finished || c.running || HostGone(c)) continue;
    if (ready(c.leaf.promise())) Run(c);
  }
  Compact();
}
}  // namespace

void Routines::ResumeFixedStep() {
  ResumePass([](const Routine::promise_type& p) {
    return p.wait == WaitKind::NextFixedStep && Time::fixedStepCount() > p.step;
  });
}

void Routines::ResumeFrame() { ResumePass(Ready); }

void Routines::Clear() {
  for (auto& c : sched().chains) {
    if (c->running) continue;
    Finish(*c);
  }
  Compact();
}

}  // namespace sg
