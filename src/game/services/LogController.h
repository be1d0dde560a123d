// Analytics events of the run, by their fixed names.
//
// Stand-in until the analytics layer is in: each event is written to the
// log and counted, so runs and tests can see what would have been sent.
#pragma once

#include <map>
#include <string>

namespace sg {

class LogController {
 public:
  static void Total_Play() { Send("Total_Play"); }
  static void Use_Booster() { Send("Use_Booster"); }
  static void Continue_Count() { Send("Continue_Count"); }
  // n from 1 to 10.
  static void archieve_checkPoint(int n);
  // "count_distance_game_{0}" with the distance rounded down to whole thousands.
  static void count_distance_game(float distance);
  // "total_playtime_{0}h".
  static void total_playtime_hour(float hour);
  // "Unlock_Avatar_{0}" after each unlock step to avatar x (2 to 56).
  static void Unlock_Avatar(int x);
  static void Unlock_Avatar_08() { Send("Unlock_Avatar_08"); }
  static void Unlock_Avatar_16() { Send("Unlock_Avatar_16"); }
  static void Unlock_Avatar_24() { Send("Unlock_Avatar_24"); }
  static void Unlock_Avatar_32() { Send("Unlock_Avatar_32"); }
  static void Unlock_Avatar_40() { Send("Unlock_Avatar_40"); }
  static void Unlock_Avatar_48() { Send("Unlock_Avatar_48"); }
  static void Unlock_Avatar_56() { Send("Unlock_Avatar_56"); }
  static int Count(const std::string& name);
  static void ResetCounts();

 private:
  static void Send(const std::string& name);
  static std::map<std::string, int>& counts();
};

}  // namespace sg
