// Named layers (32) and masks over them, for ray casts and cameras.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace sg {

class Layers {
 public:
  // -1 when no layer has that name.
  static int NameToLayer(std::string_view name);
  static const std::string& LayerToName(int layer);
  static void Define(int layer, std::string name);
  static int GetMask(std::initializer_list<std::string_view> names);
  static constexpr int kAllLayers = ~0;
};

}  // namespace sg
