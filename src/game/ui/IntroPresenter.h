// Start-up progress shared by the intro screen and everything that waits for
// start-up to end (a value above 1 means it is over).
#pragma once

namespace sg {

struct IntroPresenter {
  static inline float loadingValue = 0;
};

}  // namespace sg
