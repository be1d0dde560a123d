/*
 * Formats numbers, rewrites markup and converts colours and time stamps to and from text. The
 * markup functions are built on ReplaceAll, and the number and colour output on Format. The
 * parsers return an empty optional for malformed input.
 */
#include "game/util/Extension.h"

namespace sg {

namespace {

// Left to right, without re-scanning replaced text. Builds a new string:
// GCC 12 at -O3 warns falsely (-Wrestrict) on std::string::replace.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // `from` must not be empty, or the search would find it at the same place for ever.
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t pos = text.find(from); pos != std::string_view::npos; pos = text.find(from, start)) {
    out.append(text.substr(start, pos - start));
    out.append(to);
    start = pos + from.size();
  }
  out.append(text.substr(start));
  return out;
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

namespace Extension {

std::string ToNumberString(int value) { return Format("{0:N0}", value); }
std::string ToNumberString(long long value) { return Format("{0:N0}", value); }
std::string ToNumberString(double value) { return Format("{0:#,0.###}", value); }

std::string ToRichTextFormat(std::string_view text) {
  // Turns "<font color=#FF0000>Hi</font>" into "<color=#FF0000>Hi</color>". Matching is
  // case-sensitive.
  return ReplaceAll(ReplaceAll(ReplaceAll(text, "<br>", "\n"), "<font color=", "<color="), "</font>", "</color>");
}

std::optional<DateTime> ToDateTime(std::string_view text) { return DateTime::ParseExact(text, "yyyyMMddHHmmss"); }

std::string ColorToHex(Color color) {
  const Color32 c = Color32::From(color);
  return Format("{0:X2}{1:X2}{2:X2}", c.r, c.g, c.b);
}

std::optional<Color> HexToColor(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  // Alpha starts at 255, so a six-digit code gives an opaque colour. "#FF8000" becomes 255, 128,
  // 0, 255.
  uint8_t bytes[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < text.size(); i += 2) {
    // The length is 6 or 8 by now, so the second digit of a pair is always there.
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return Color32{bytes[0], bytes[1], bytes[2], bytes[3]}.ToColor();
}

}  // namespace Extension

namespace SceneExtension {

std::string ToRichTextFormat(std::string_view text) {
  // Searches for a backslash followed by the letter n, not for a real line break; tags are left as
  // they are.
  return ReplaceAll(text, "\\n", "\n");
}

}  // namespace SceneExtension

}  // namespace sg
