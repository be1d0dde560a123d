// Two offers that pay gems outside a run: a button every few plays that pays
// for watching a rewarded video, and the social page button that pays at
// most once per interval. Both act on their own from the screen design.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class Button;
class GameObject;

class RandomRewardPresenter : public Component {
 public:
  Ref<GameObject> root;
  Ref<Button> rewardButton;

  // Whether the offer shows for this play count (a condition value below 1 never shows it).
  static bool Offered(long long playCount, long long randomRewardPlayCount);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void ReadFields(FieldReader& r) override;
  void OnRewardButton();

 private:
  Subscription sub_;
  WatchHandle watch_;
  bool busy_ = false;  // a video is under way: a second press waits for its end
};

class FacebookPresenter : public Component {
 public:
  std::string url;
  Ref<Button> button;
  Ref<GameObject> notice;

  // The current UTC time in 100-nanosecond ticks since 0001-01-01 (tests set their own clock).
  static int64_t UtcNowTicks();
  static inline std::function<int64_t()> utcNowForTests;

  void Start() override;
  void FixedUpdate() override;
  void ReadFields(FieldReader& r) override;
  void OnButton();

 private:
  Subscription sub_;
};

}  // namespace sg
