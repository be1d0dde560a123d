// Dresses a placed block: the ground pieces of every "BT" group get the
// centre, base or outer material, tiled to the piece's local scale.
#pragma once

#include <memory>

namespace sg {

class Transform;
class Material;

// Visits `tr` and its descendants. A name shorter than 3 characters stops the
// descent; a name that begins with "BT" and splits at '_' into at least three
// pieces re-dresses every ground piece below it (itself included): "GroundA"
// gets centerBlock tiled (1, z), "GroundB" baseBlock tiled (x, z), "GroundC"
// outerBlock tiled (1, z), from the piece's local scale, on the renderer's own
// copy. `blockLevel` is passed down and changes nothing.
void MakeBlockItem(Transform* tr, int blockLevel, const std::shared_ptr<Material>& baseBlock,
                   const std::shared_ptr<Material>& centerBlock, const std::shared_ptr<Material>& outerBlock);

}  // namespace sg
