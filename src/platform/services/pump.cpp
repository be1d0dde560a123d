/*
 * Keeps a queue of timed actions and a list of standing polls on one clock, g_now, which moves
 * only when Pump or ClearPending sets it. After stamps an action with its due time, and Pump later
 * takes the due ones out and runs them.
 */
#include "platform/services/pump.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/small_sort.h"

namespace sg::platform::services {

namespace {
struct Pending {
  double due;
  std::function<void()> fn;
};
double g_now = 0;
std::vector<Pending>& Queue() {
  static std::vector<Pending> q;
  return q;
}
std::vector<std::function<void()>>& Polls() {
  static std::vector<std::function<void()>> p;
  return p;
}
}  // namespace

void Pump(double nowSeconds) {
  g_now = nowSeconds;
  // Polls run before the queue is scanned, so an action a poll queues with no delay still runs in
  // this pump.
  for (auto& poll : Polls()) poll();
  // Actions may queue more; those wait for a later pump, in order of time then of queueing.
  std::vector<Pending> due;
  auto& q = Queue();
  for (size_t i = 0; i < q.size();) {
    // The margin absorbs rounding in g_now + seconds.
    if (q[i].due <= nowSeconds + 1e-9) {
      due.push_back(std::move(q[i]));
      q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  SmallStableSort(due.begin(), due.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; });
  for (auto& p : due) p.fn();
}

double Now() { return g_now; }

void After(double seconds, std::function<void()> fn) { Queue().push_back({g_now + seconds, std::move(fn)}); }

void EveryPump(std::function<void()> fn) { Polls().push_back(std::move(fn)); }

void ClearPending(double nowSeconds) {
  Queue().clear();
  g_now = nowSeconds;
}

int PendingCount() { return static_cast<int>(Queue().size()); }

}  // namespace sg::platform::services
