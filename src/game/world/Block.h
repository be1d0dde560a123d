// A track block: the authors' index and the box its pieces fill, plus the
// block queries other parts of the game ask (the deck a collider belongs to,
// the nearest ground piece for a continue).
#pragma once

#include "engine/math/math.h"
#include "engine/scene/component.h"

namespace sg {

// An axis-aligned box in the block's local offset.
struct Bounds {
  Vector3 center;
  Vector3 extents;
  Vector3 size() const { return extents * 2.0f; }
};

class Block : public Component {
 public:
  int blockIndex = -1;
  Bounds bounds;

  // `tr` when it is tagged "Deck", else its nearest ancestor that is; null when none.
  static Transform* FindDeckRoot(Transform* tr);

  // Authoring aid for laying blocks out end to end, each one block-height
  // lower than the one before; not called while the game runs.
  void FitPosition();

  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

// The active ground piece (tagged "GroundA", then "GroundB", then "GroundC")
// with the smallest z not below `minimumZ`; on equal z the earlier one in that
// order wins. Null when there is none. Walks the scene once per call.
Transform* FindNearestGround(float minimumZ);

}  // namespace sg
