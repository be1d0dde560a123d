#include "game/services/LogController.h"

#include <cmath>

#include "engine/core/log.h"
#include "game/util/Format.h"

namespace sg {

std::map<std::string, int>& LogController::counts() {
  static std::map<std::string, int> c;
  return c;
}

void LogController::Send(const std::string& name) {
  ++counts()[name];
  Log::Info("Analytics event: " + name);
}

void LogController::archieve_checkPoint(int n) {
  if (n < 1 || n > 10) return;
  Send(Format("archieve_checkPoint_{0:00}", n));
}

void LogController::count_distance_game(float distance) {
  long long thousands = static_cast<long long>(std::floor(distance / 1000.0f)) * 1000;
  Send(Format("count_distance_game_{0}", thousands));
}

void LogController::total_playtime_hour(float hour) { Send(Format("total_playtime_{0}h", hour)); }

void LogController::Unlock_Avatar(int x) {
  Log::Info(Format("Unlock_Avatar_XX, name:{0}", x));
  Send(Format("Unlock_Avatar_{0}", x));
}

int LogController::Count(const std::string& name) {
  auto it = counts().find(name);
  return it == counts().end() ? 0 : it->second;
}

void LogController::ResetCounts() { counts().clear(); }

}  // namespace sg
