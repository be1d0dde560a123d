// The mission kinds that unlock avatars, named in the avatar-unlock table's
// Category column by these exact words.
#pragma once

#include <optional>
#include <string_view>

namespace sg {

enum class AvatarUnlockType {
  score_once = 0,
  score_total = 1,
  gem_once = 2,
  gem_total = 3,
  combo_once = 4,
  combo_total = 5,
  buy = 6,
  playtime = 7,
  ad = 8,
};

// The kind a Category text names; nothing for any other text (matched exactly, case included).
std::optional<AvatarUnlockType> ParseAvatarUnlockType(std::string_view category);
const char* AvatarUnlockTypeName(AvatarUnlockType type);

}  // namespace sg
