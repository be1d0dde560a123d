// The state of play; the numbers are what the avatar's animator receives.
#pragma once

namespace sg {

enum class GameState {
  Title = 0,
  Ingame = 1,
  GameOver = 2,
  // Never entered: the result screen shows while the state stays GameOver.
  GameResult = 3,
  GameContinueStandBy = 4,
  Shop = 5,
  Option = 6,
};

}  // namespace sg
