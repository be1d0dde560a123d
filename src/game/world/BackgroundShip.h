// The title's background: a different ship each time the title is entered,
// and `Environment`, which lines background pieces up end to end.
#pragma once

#include <string>

#include "engine/math/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class BackgroundShipController : public Component {
 public:
  static constexpr int count = 6;
  Ref<GameObject> root;  // where the ship is shown (this object when unset)

  int currentIndex() const { return currentIndex_; }
  GameObject* currentShip() const { return ship_.get(); }
  // The resource of ship n (1-based).
  static std::string ShipPath(int n);

  void Start() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  void ShowNextShip();

  Ref<GameObject> ship_;
  int currentIndex_ = 0;
};

// On a background piece: its box relative to its position, for lining pieces
// up in the design (nothing at run time uses it).
class Environment : public Component {
 public:
  struct Box {
    Vector3 center;
    Vector3 size;
  };
  int index = -1;
  Box bounds;

  // The first piece of its parent hangs from height 0 with its near face at
  // z = 0; every other one hangs from the bottom of the piece before it and
  // starts where that one ends.
  void FitPosition();

  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

}  // namespace sg
