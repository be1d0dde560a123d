// Sounds by fixed keys ("gameover", "grounda", "booster_loop" ...).
//
// Stand-in until the sound set is in: it keeps the switches and remembers
// what was asked for (tests and the run figures read it) but plays nothing.
#pragma once

#include <map>
#include <string>

#include "engine/scene/component.h"

namespace sg {

class SoundController : public Component {
 public:
  bool enableBGM = true;
  bool enableSoundEffect = true;

  static SoundController* Instance();

  void PlayOneShot(const std::string& id, float delay = 0);
  void Play(const std::string& id, float delay = 0);
  void Stop(const std::string& id);

  int OneShotCount(const std::string& id) const;
  bool IsLooping(const std::string& id) const;

 private:
  std::map<std::string, int> oneShots_;
  std::map<std::string, bool> loops_;
};

}  // namespace sg
