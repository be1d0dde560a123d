// Events, observable values and watchers.
//  - Event<Args...>: handlers added and removed; a handler bound to an owner
//    is dropped once the owner is destroyed.
//  - ObservableValue<T>: a new subscriber gets the current value at once;
//    subscribers hear every change; SetValueAndForceNotify always notifies.
//  - WatchEveryFixedStep / WatchEveryFrame: evaluate a getter each fixed step
//    or frame and act on the first value, then only when it changes. They live
//    as long as their owner.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/scene/object.h"

namespace sg {

// Disposes one subscription; harmless after its source is gone.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<void> state, void (*dispose)(void*, uint64_t), uint64_t id)
      : state_(std::move(state)), dispose_(dispose), id_(id) {}
  void Dispose() {
    if (auto s = state_.lock()) dispose_(s.get(), id_);
    state_.reset();
  }
  explicit operator bool() const { return !state_.expired(); }

 private:
  std::weak_ptr<void> state_;
  void (*dispose_)(void*, uint64_t) = nullptr;
  uint64_t id_ = 0;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : state_(std::make_shared<State>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  Subscription Add(Handler h) { return AddEntry(std::move(h), HandleId{}, false); }
  // Bound to `owner`: dropped when the owner is destroyed.
  Subscription Add(const Object* owner, Handler h) {
    return AddEntry(std::move(h), owner ? owner->handle() : HandleId{}, owner != nullptr);
  }
  void RemoveAll() {
    for (auto& e : state_->entries) e->removed = true;
    state_->dirty = true;
    Compact();
  }
  bool HasHandlers() const {
    for (auto& e : state_->entries)
      if (!e->removed) return true;
    return false;
  }

  // Handlers added during Invoke are not called by that Invoke.
  void Invoke(Args... args) {
    std::shared_ptr<State> keep = state_;  // a handler may destroy the event's owner
    State& s = *keep;
    ++s.depth;
    size_t n = s.entries.size();
    for (size_t i = 0; i < n; ++i) {
      Entry& e = *s.entries[i];  // entries are boxed, so a handler adding more cannot move this one
      if (e.removed) continue;
      if (e.hasOwner && !Object::Resolve(e.owner)) {
        e.removed = true;
        s.dirty = true;
        continue;
      }
      e.handler(args...);
    }
    --s.depth;
    if (s.depth == 0 && s.dirty) CompactState(s);
  }
  void operator()(Args... args) { Invoke(args...); }

 private:
  struct Entry {
    uint64_t id;
    Handler handler;
    HandleId owner;
    bool hasOwner;
    bool removed = false;
  };
  struct State {
    std::vector<std::unique_ptr<Entry>> entries;
    uint64_t nextId = 1;
    int depth = 0;
    bool dirty = false;
  };
  static void CompactState(State& s) {
    if (s.depth > 0) return;
    auto& v = s.entries;
    v.erase(std::remove_if(v.begin(), v.end(), [](const std::unique_ptr<Entry>& e) { return e->removed; }), v.end());
    s.dirty = false;
  }
  void Compact() { CompactState(*state_); }
  static void DisposeEntry(void* st, uint64_t id) {
    State& s = *static_cast<State*>(st);
    for (auto& e : s.entries)
      if (e->id == id) {
        e->removed = true;
        s.dirty = true;
      }
    CompactState(s);
  }
  Subscription AddEntry(Handler h, HandleId owner, bool hasOwner) {
    uint64_t id = state_->nextId++;
    state_->entries.push_back(std::make_unique<Entry>(Entry{id, std::move(h), owner, hasOwner}));
    return Subscription(std::weak_ptr<void>(std::static_pointer_cast<void>(state_)), &DisposeEntry, id);
  }
  std::shared_ptr<State> state_;
};

template <class T>
class ObservableValue {
 public:
  ObservableValue() = default;
  explicit ObservableValue(T v) : value_(std::move(v)) {}

  const T& Value() const { return value_; }
  operator const T&() const { return value_; }
  void SetValue(T v) {
    if (value_ == v) return;
    value_ = std::move(v);
    changed_.Invoke(value_);
  }
  ObservableValue& operator=(T v) {
    SetValue(std::move(v));
    return *this;
  }
  void SetValueAndForceNotify(T v) {
    value_ = std::move(v);
    changed_.Invoke(value_);
  }
  // Calls `h` with the current value at once, then on every change.
  Subscription Subscribe(std::function<void(const T&)> h) {
    Subscription s = changed_.Add(h);
    h(value_);
    return s;
  }
  Subscription Subscribe(const Object* owner, std::function<void(const T&)> h) {
    Subscription s = changed_.Add(owner, h);
    h(value_);
    return s;
  }

 private:
  T value_{};
  Event<const T&> changed_;
};

// ---- watchers -------------------------------------------------------------

class WatcherBase {
 public:
  virtual ~WatcherBase() = default;
  virtual void Evaluate() = 0;
  HandleId owner;
  bool hasOwner = false;
  bool removed = false;
  uint64_t id = 0;
};

enum class WatchSlot { FixedStep, Frame };

class Watchers {
 public:
  static uint64_t Add(WatchSlot slot, std::unique_ptr<WatcherBase> w, const Object* owner);
  static void Remove(uint64_t id);
  static void RunFixedStep();
  static void RunFrame();
  static void Clear();
  static size_t Count();
};

struct WatchHandle {
  uint64_t id = 0;
  void Dispose() {
    if (id) Watchers::Remove(id);
    id = 0;
  }
};

namespace detail {
template <class T>
class ValueWatcher final : public WatcherBase {
 public:
  ValueWatcher(std::function<T()> g, std::function<void(const T&)> c) : get_(std::move(g)), onChange_(std::move(c)) {}
  void Evaluate() override {
    T v = get_();
    if (last_ && *last_ == v) return;
    last_ = v;
    onChange_(*last_);
  }

 private:
  std::function<T()> get_;
  std::function<void(const T&)> onChange_;
  std::optional<T> last_;
};
// Samples only while `active` holds; a change made while inactive is seen at
// the next active sample, compared with the last value seen while active.
template <class T>
class GatedValueWatcher final : public WatcherBase {
 public:
  GatedValueWatcher(std::function<bool()> a, std::function<T()> g, std::function<void(const T&)> c)
      : active_(std::move(a)), get_(std::move(g)), onChange_(std::move(c)) {}
  void Evaluate() override {
    if (!active_()) return;
    T v = get_();
    if (last_ && *last_ == v) return;
    last_ = v;
    onChange_(*last_);
  }

 private:
  std::function<bool()> active_;
  std::function<T()> get_;
  std::function<void(const T&)> onChange_;
  std::optional<T> last_;
};
class TickWatcher final : public WatcherBase {
 public:
  explicit TickWatcher(std::function<void()> f) : f_(std::move(f)) {}
  void Evaluate() override { f_(); }

 private:
  std::function<void()> f_;
};
}  // namespace detail

template <class Getter, class OnChange>
WatchHandle WatchEveryFixedStep(const Object* owner, Getter getter, OnChange onChange) {
  using T = std::decay_t<decltype(getter())>;
  return {Watchers::Add(WatchSlot::FixedStep,
                        std::make_unique<detail::ValueWatcher<T>>(std::move(getter), std::move(onChange)), owner)};
}
template <class Getter, class OnChange>
WatchHandle WatchEveryFrame(const Object* owner, Getter getter, OnChange onChange) {
  using T = std::decay_t<decltype(getter())>;
  return {Watchers::Add(WatchSlot::Frame,
                        std::make_unique<detail::ValueWatcher<T>>(std::move(getter), std::move(onChange)), owner)};
}
// As WatchEveryFixedStep, but the getter is read only in the fixed steps where
// `active` holds: distinct over the values seen while active.
template <class Active, class Getter, class OnChange>
WatchHandle WatchEveryFixedStepWhile(const Object* owner, Active active, Getter getter, OnChange onChange) {
  using T = std::decay_t<decltype(getter())>;
  return {Watchers::Add(WatchSlot::FixedStep,
                        std::make_unique<detail::GatedValueWatcher<T>>(std::move(active), std::move(getter),
                                                                       std::move(onChange)),
                        owner)};
}
// Runs `f` every fixed step / frame while the owner lives.
inline WatchHandle EveryFixedStep(const Object* owner, std::function<void()> f) {
  return {Watchers::Add(WatchSlot::FixedStep, std::make_unique<detail::TickWatcher>(std::move(f)), owner)};
}
inline WatchHandle EveryFrame(const Object* owner, std::function<void()> f) {
  return {Watchers::Add(WatchSlot::Frame, std::make_unique<detail::TickWatcher>(std::move(f)), owner)};
}

}  // namespace sg
