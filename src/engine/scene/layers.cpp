/*
 * Keeps one process-wide table of 32 layer names and turns names into indices and bit masks.
 */
#include "engine/scene/layers.h"

#include <array>

namespace sg {

namespace {
std::array<std::string, 32>& names() {
  static std::array<std::string, 32> n = [] {
    std::array<std::string, 32> a;
    a[0] = "Default";
    a[1] = "TransparentFX";
    a[2] = "Ignore Raycast";
    a[4] = "Water";
    a[5] = "UI";
    a[8] = "Road";
    a[9] = "Player";
    a[10] = "Environment";
    return a;
  }();
  return n;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
  auto& n = names();
  // Unnamed slots hold empty strings and are skipped, so an empty query gives -1 rather than the
  // first gap, 3. With duplicate names the lowest index wins.
  for (int i = 0; i < 32; ++i)
    if (!n[i].empty() && n[i] == name) return i;
  return -1;
}

const std::string& Layers::LayerToName(int layer) {
  static const std::string empty;
  return layer >= 0 && layer < 32 ? names()[layer] : empty;
}

void Layers::Define(int layer, std::string name) {
  if (layer >= 0 && layer < 32) names()[layer] = std::move(name);
}

int Layers::GetMask(std::initializer_list<std::string_view> list) {
  int mask = 0;
  for (auto n : list) {
    int l = NameToLayer(n);
    // Unknown names add no bit. "Water" (4) and "UI" (5) give 16 | 32 = 48.
    if (l >= 0) mask |= 1 << l;
  }
  return mask;
}

}  // namespace sg
