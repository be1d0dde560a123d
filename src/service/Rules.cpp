/*
 * Judges what players send: names, achievement ids, saved games and run results. The functions
 * keep no state and do no I/O; the limits come from constants and from the Plausibility passed in.
 * CleanDisplayName does the most: it decodes the bytes to code points, refuses or normalises them
 * one by one, counts what is left and encodes it again. Where there is a `why` parameter, it is
 * set only on refusal.
 */
#include "service/Rules.h"

#include <cmath>
#include <vector>

namespace sgs {
namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool DecodeUtf8(std::string_view s, std::vector<char32_t>& out) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int extra;
    // The lead byte gives the length. C0 and C1 could only start overlong forms and F5 upwards
    // would pass U+10FFFF, so they fall through to the refusal, as does a stray continuation byte.
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      cp = c & 0x1F;
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F;
      extra = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07;
      extra = 3;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, which must be inside the text; this keeps the
    // loop below from reading past the end.
    if (extra > 0 && i + static_cast<size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and then 0x20AC,
      // the euro sign.
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms show up as values too small for their length: E0 80 80 decodes to 0, below
    // 0x800. Two-byte forms need no test, since C2 already starts at 0x80.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

void EncodeUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Tab and newline are absent because CleanDisplayName refuses them as control characters before it
// asks about spaces.
bool IsSpace(char32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Invisible or text-direction changing characters: they let one name pose as
// another, or reorder the rows around it on the leaderboard. The joiners
// (U+200C, U+200D) stay: Persian, Indic scripts and emoji sequences need them.
bool IsFormat(char32_t c) {
  return c == 0xAD || c == 0x061C || c == 0x180E || c == 0x200B || (c >= 0x200E && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE007F);
}

bool IsPrivateOrNonCharacter(char32_t c) {
  // The mask ignores the plane and the lowest bit, so it catches the last two code points of every
  // plane, such as U+FFFE and U+1FFFF.
  return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000 || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// U+0E32 and U+0E33 are cut out of the Thai range, so they count as characters of their own.
bool IsCombining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05BD) ||
         (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x0E31 && c <= 0x0E3A && c != 0x0E32 && c != 0x0E33) ||
         (c >= 0x0E47 && c <= 0x0E4E) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x3099 && c <= 0x309A);
}

}  // namespace

std::optional<std::string> CleanDisplayName(std::string_view raw, std::string& why) {
  // Bounds the decoding work before it starts. Eight bytes per allowed character leave room for
  // marks, which are not counted as characters; the exact count comes later.
  if (raw.size() > static_cast<size_t>(kNameMaxChars) * 8) {
    why = "name is too long";
    return std::nullopt;
  }
  std::vector<char32_t> cps;
  if (!DecodeUtf8(raw, cps)) {
    why = "name is not valid UTF-8";
    return std::nullopt;
  }
  std::vector<char32_t> kept;
  int marksInRow = 0;
  for (char32_t c : cps) {
    if (IsControl(c)) {
      why = "name contains a control character";
      return std::nullopt;
    }
    if (IsFormat(c) || IsPrivateOrNonCharacter(c)) {
      why = "name contains an invisible or reserved character";
      return std::nullopt;
    }
    if (IsCombining(c)) {
      // A mark needs a letter to sit on; without one it would attach to whatever is drawn before
      // the name or to the space.
      if (kept.empty() || kept.back() == U' ') {
        why = "name starts a word with a combining mark";
        return std::nullopt;
      }
      if (++marksInRow > 3) {
        why = "name stacks too many combining marks";
        return std::nullopt;
      }
    } else {
      marksInRow = 0;
    }
    if (IsSpace(c)) {
      // Spaces of any kind become one plain space and leading ones vanish; the trailing one is
      // removed after the loop. "  a   b " ends as "a b".
      if (kept.empty() || kept.back() == U' ') continue;  // leading or repeated
      c = U' ';
    }
    kept.push_back(c);
  }
  while (!kept.empty() && kept.back() == U' ') kept.pop_back();
  // Characters as a reader counts them: marks belong to the letter before.
  int chars = 0;
  // An "e" followed by U+0301 counts as one character, so marks cannot help a name reach the
  // minimum length.
  for (char32_t c : kept)
    if (!IsCombining(c)) ++chars;
  if (chars < kNameMinChars) {
    why = "name is shorter than " + std::to_string(kNameMinChars) + " characters";
    return std::nullopt;
  }
  if (chars > kNameMaxChars) {
    why = "name is longer than " + std::to_string(kNameMaxChars) + " characters";
    return std::nullopt;
  }
  std::string out;
  for (char32_t c : kept) EncodeUtf8(c, out);
  return out;
}

bool ValidAchievementId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == '_';
    if (!ok) return false;
  }
  return true;
}

bool LooksLikeEncryptedSave(std::string_view text, std::string& why) {
  if (text.empty()) {
    why = "saved game is empty";
    return false;
  }
  if (text.size() > kMaxSaveChars) {
    why = "saved game is larger than " + std::to_string(kMaxSaveChars) + " characters";
    return false;
  }
  if (text.size() % 4 != 0) {
    why = "saved game is not Base64 text";
    return false;
  }
  size_t pad = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool b64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    // Padding is accepted only in the last two places. In "ab=c" the "=" passes, but the "c" after
    // it is refused because `pad` is no longer 0.
    if (c == '=' && i + 2 >= text.size()) {
      ++pad;
      continue;
    }
    if (!b64 || pad > 0) {
      why = "saved game is not Base64 text";
      return false;
    }
  }
  // Works out the decoded size without decoding: 24 characters ending in "==" give 24 / 4 * 3 - 2
  // = 16 bytes, one whole block. The content itself is not examined.
  size_t bytes = text.size() / 4 * 3 - pad;
  if (bytes < 16 || bytes % 16 != 0) {
    why = "saved game is not whole cipher blocks";
    return false;
  }
  return true;
}

bool PlausibleRun(int64_t distance, double playTime, const Plausibility& p) {
  // An infinite time would make the limit below infinite and let any distance through, so it is
  // refused along with NaN and negative values.
  if (distance < 0 || !std::isfinite(playTime) || playTime < 0) return false;
  // With a maxSpeed of 10 and an allowance of 50, a 60-second run may cover up to 650.
  return static_cast<double>(distance) <= p.maxSpeed * playTime + p.allowance;
}

bool IncomingSaveWins(bool haveStored, int64_t storedVersion, int64_t storedPlayedTime, int64_t baseVersion,
                      int64_t incomingPlayedTime) {
  if (!haveStored) return true;
  // A matching version means the upload builds on the stored save, so it wins even with less time
  // played. Otherwise the longer played time decides and a tie goes to the upload: against stored
  // version 5 with time 100, an upload based on 4 wins with 100 and loses with 99.
  if (baseVersion == storedVersion) return true;
  return incomingPlayedTime >= storedPlayedTime;
}

}  // namespace sgs
