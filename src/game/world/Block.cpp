/*
 * Holds a track block's index and box, and answers scene queries about decks and ground. The field
 * methods load and copy the box, and FitPosition uses it to lay sibling blocks end to end.
 * FindDeckRoot and FindNearestGround read no Block data: one climbs the parents by tag, the other
 * walks the current scene and picks by tag and z.
 */
#include "game/world/Block.h"

#include <array>
#include <string_view>

#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace sg {

SG_REGISTER_COMPONENT(Block);

void Block::ReadFields(FieldReader& r) {
  r.Field("blockIndex", blockIndex);
  r.Raw("bounds", [&](const nlohmann::json& j) {
    // Either key may be absent and then leaves its half of the box as it was. Without this test a
    // value of another type would pass silently, since contains() just answers false on it.
    if (!j.is_object()) throw std::runtime_error("expected {\"center\": [x,y,z], \"extents\": [x,y,z]}");
    if (j.contains("center")) bounds.center = FieldReader::ToVector3(j["center"]);
    if (j.contains("extents")) bounds.extents = FieldReader::ToVector3(j["extents"]);
  });
}

void Block::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const Block&>(other);
  blockIndex = o.blockIndex;
  bounds = o.bounds;
}

Transform* Block::FindDeckRoot(Transform* tr) {
  for (Transform* t = tr; t; t = t->parent())
    if (t->gameObject()->CompareTag("Deck")) return t;
  return nullptr;
}

// Reads only the sibling just before, so blocks must be fitted in sibling order. With centred
// boxes 10 long and 2 high, the first lands at y -1, z 5 (top and near edge at 0) and the second
// at y -3, z 15. x is kept; rotation and scale play no part.
void Block::FitPosition() {
  Transform* t = transform();
  Transform* parent = t->parent();
  int index = t->GetSiblingIndex();
  Vector3 p = t->position();
  if (!parent || index == 0) {
    Vector3 size = bounds.size();
    p.y = -size.y / 2 - bounds.center.y;
    p.z = size.z / 2 - bounds.center.z;
    t->SetPosition(p);
    return;
  }
  Block* previous = parent->GetChild(index - 1)->gameObject()->GetComponent<Block>();
  if (!previous) return;
  Vector3 prevCenter = previous->transform()->position() + previous->bounds.center;
  float prevMaxZ = prevCenter.z + previous->bounds.extents.z;
  float prevMinY = prevCenter.y - previous->bounds.extents.y;
  p.z = prevMaxZ - bounds.center.z + bounds.extents.z;
  p.y = prevMinY - bounds.center.y - bounds.extents.y;
  t->SetPosition(p);
}

namespace {
constexpr std::array<std::string_view, 3> kGroundTags{"GroundA", "GroundB", "GroundC"};

void WalkGround(GameObject* go, float minimumZ, std::array<Transform*, 3>& best, std::array<float, 3>& bestZ) {
  // An inactive or dying object ends the descent, so its children are left out too.
  if (go->dying() || !go->activeInHierarchy()) return;
  for (size_t k = 0; k < kGroundTags.size(); ++k) {
    if (!go->CompareTag(kGroundTags[k])) continue;
    float z = go->transform()->position().z;
    // The strict comparison keeps the first piece met on equal z. bestZ means something only where
    // best is set, hence the null test before it.
    if (z >= minimumZ && (!best[k] || z < bestZ[k])) {
      best[k] = go->transform();
      bestZ[k] = z;
    }
    break;
  }
  for (Transform* child : go->transform()->children()) WalkGround(child->gameObject(), minimumZ, best, bestZ);
}
}  // namespace

Transform* FindNearestGround(float minimumZ) {
  Scene* scene = Scene::Current();
  if (!scene) return nullptr;
  // One walk keeps the best of each tag; the tags' order then breaks ties,
  // which is the same as scanning the three tag lists one after another.
  std::array<Transform*, 3> best{};
  std::array<float, 3> bestZ{};
  for (GameObject* root : scene->roots()) WalkGround(root, minimumZ, best, bestZ);
  Transform* result = nullptr;
  float resultZ = 0;
  for (size_t k = 0; k < best.size(); ++k)
    if (best[k] && (!result || bestZ[k] < resultZ)) {
      result = best[k];
      resultZ = bestZ[k];
    }
  return result;
}

}  // namespace sg
