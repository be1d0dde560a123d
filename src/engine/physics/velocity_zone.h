// A trigger volume that pushes every body entering it along its own forward
// axis (speed-up strips, launch pads).
#pragma once

#include "engine/physics/collider.h"

namespace sg {

class VelocityZone : public Component {
 public:
  float boost = 8.0f;  // units per second added along the zone's forward axis
  int entries = 0;

  void ReadFields(FieldReader& r) override;
  void OnTriggerEnter(Collider* other) override;
};

}  // namespace sg
