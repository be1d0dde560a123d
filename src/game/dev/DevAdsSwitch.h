// --ads-on: once start-up has finished, every kind of ad is switched on, as
// the developer panel's ad toggle does (banners and interstitials are off
// in the game otherwise).
#pragma once

#include "engine/scene/component.h"

namespace sg {

class DevAdsSwitch : public Component {
 public:
  void Start() override;
};

}  // namespace sg
