// Small helpers used all over the game: number and rich-text formatting,
// date-time text, colour hex codes. Two namespaces carry the same names as
// two helper classes did (their ToRichTextFormat differ on purpose).
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/math.h"
#include "game/util/DateTime.h"
#include "game/util/Format.h"

namespace sg {

namespace Extension {

// "{0:N0}": grouped, no decimals.
std::string ToNumberString(int value);
std::string ToNumberString(long long value);
// "{0:#,0.###}": grouped, up to three decimals, none when whole.
std::string ToNumberString(double value);
// Other integer types (long, unsigned, size_t...) would be ambiguous above.
template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, int> && !std::same_as<T, long long>)
std::string ToNumberString(T value) {
  return Format("{0:N0}", value);
}

// Markup from the store and server texts: "<br>" to a line break,
// "<font color=...>...</font>" to the label's "<color=...>...</color>".
std::string ToRichTextFormat(std::string_view text);

// Local date-time in the fixed form "yyyyMMddHHmmss"; empty when malformed.
std::optional<DateTime> ToDateTime(std::string_view text);

// "RRGGBB", upper case; alpha is left out.
std::string ColorToHex(Color color);
// "RRGGBB" or "RRGGBBAA", with or without a leading '#'; empty otherwise.
std::optional<Color> HexToColor(std::string_view text);

// Scene and timing helpers (callbacks, delayed actions, routines, number
// animations on labels) live in a scene-layer header of their own, so this
// one stays free of scene types.

}  // namespace Extension

namespace SceneExtension {

using Extension::ToNumberString;

// Data-table texts carry line breaks as the two characters '\' 'n'.
std::string ToRichTextFormat(std::string_view text);

// Scene-object helpers (hierarchy, components, active flag, shuffle) live in
// the scene-layer header too.

}  // namespace SceneExtension

}  // namespace sg
