// Later work of the service stand-ins. A real SDK answers from its own threads
// some time after a call; the stand-ins keep that shape by queueing their
// answers here, and the engine runs them once per frame before any component
// hook (so an answer is never seen inside the call that caused it).
#pragma once

#include <functional>

namespace sg::platform::services {

// Runs every queued action whose time has come. `nowSeconds` is real time.
void Pump(double nowSeconds);
// The time of the last pump.
double Now();
// Queues `fn` to run at the first pump at least `seconds` after Now().
void After(double seconds, std::function<void()> fn);
// Runs `fn` at every pump (the web request poll); never removed.
void EveryPump(std::function<void()> fn);
// Drops every queued action and sets the clock (a new engine starts its real time again).
void ClearPending(double nowSeconds = 0);
int PendingCount();

}  // namespace sg::platform::services
