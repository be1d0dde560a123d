/*
 * Turns the text of an input script into platform events tagged with a frame number, kept sorted
 * by frame. Text comes in through Parse, directly or by way of LoadResource, which fetches it from
 * the resources first; Parse cuts it into lines and Words cuts each line into words. Add puts in
 * single events from code instead. Both routes end in Sort, which lastFrame in the header relies
 * on, since it reads the last entry.
 */
#include "engine/input/input_script.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace sg {

namespace {

// Letters become their lower-case character code, so "A" gives 97. A single digit is the
// character, not the number: "7" gives 55, while "13" goes through strtol and gives 13.
bool ParseKey(const std::string& s, int& out) {
  std::string k;
  for (char c : s) k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (k == "escape") out = 27;
  else if (k == "space") out = ' ';
  else if (k == "return") out = 13;
  else if (k == "tab") out = 9;
  else if (k == "backspace") out = 8;
  else if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0]))) out = k[0];
  else {
    char* end = nullptr;
    long v = std::strtol(k.c_str(), &end, 10);
    // A non-zero character at `end` means part of the word was not a number, as in "12x".
    if (k.empty() || *end || v <= 0) return false;
    out = static_cast<int>(v);
  }
  return true;
}

// Whitespace-separated words of one line (no streams: the page's code stays small).
class Words {
 public:
  // Keeps a view, not a copy, so the line's text must outlive this object.
  explicit Words(std::string_view line) : rest_(line) {}
  bool Next(std::string& out) {
    // Counting \r as a blank lets scripts with Windows line ends parse the same way.
    size_t b = rest_.find_first_not_of(" \t\r\f\v");
    if (b == std::string_view::npos) return false;
    size_t e = rest_.find_first_of(" \t\r\f\v", b);
    if (e == std::string_view::npos) e = rest_.size();
    out.assign(rest_.substr(b, e - b));
    rest_.remove_prefix(e);
    return true;
  }
  bool NextFloat(float& out) {
    std::string w;
    if (!Next(w)) return false;
    char* end = nullptr;
    out = std::strtof(w.c_str(), &end);
    // The whole word has to be a number: "12" passes, "12px" stops at 'p' and fails.
    return end != w.c_str() && *end == 0;
  }

 private:
  std::string_view rest_;
};

}  // namespace

bool InputScript::Parse(std::string_view text, std::string& error) {
  using T = platform::PlatformEvent::Type;
  // Entries are gathered here and moved into entries_ only after the last line passed, so a bad
  // line leaves entries_ as it was.
  std::vector<Entry> parsed;
  int lineNo = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    // For a last line without a newline, nl is the text size, so pos goes past the end and the
    // loop stops.
    pos = nl + 1;
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // line in the text.
    ++lineNo;
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    Words ls(line);
    std::string frameText, name;
    if (!ls.Next(frameText)) continue;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    char* end = nullptr;
    long long frame = std::strtoll(frameText.c_str(), &end, 10);
    if (*end || frame < 0) return fail("frame '" + frameText + "' is not a frame number");
    if (!ls.Next(name)) return fail("event missing");
    Entry en;
    en.frame = frame;
    platform::PlatformEvent& e = en.event;
    // Reads n numbers and spreads them by count: three fill key, x and y, two fill x and y, one
    // fills key. "3 touch_move 1 120 300" gives key 1, x 120, y 300, so a finger or button number
    // travels in `key`.
    auto numbers = [&](int n, const char* what) {
      float v[3] = {};
      for (int i = 0; i < n; ++i)
        if (!ls.NextFloat(v[i])) return fail(name + " needs " + what);
      if (n == 3) {
        e.key = static_cast<int>(v[0]);
        e.x = v[1];
        e.y = v[2];
      } else if (n == 2) {
        e.x = v[0];
        e.y = v[1];
      } else {
        e.key = static_cast<int>(v[0]);
      }
      return true;
    };
    bool ok = true;
    if (name == "touch_down") e.type = T::TouchDown, ok = numbers(3, "finger x y");
    else if (name == "touch_move") e.type = T::TouchMove, ok = numbers(3, "finger x y");
    else if (name == "touch_up") e.type = T::TouchUp, ok = numbers(3, "finger x y");
    else if (name == "touch_cancel") e.type = T::TouchCancel, ok = numbers(1, "finger");
    else if (name == "mouse_down") e.type = T::PointerDown, ok = numbers(3, "button x y");
    else if (name == "mouse_up") e.type = T::PointerUp, ok = numbers(3, "button x y");
    else if (name == "mouse_move") e.type = T::PointerMove, ok = numbers(2, "x y");
    else if (name == "key_down" || name == "key_up") {
      e.type = name == "key_down" ? T::KeyDown : T::KeyUp;
      std::string k;
      if (!ls.Next(k) || !ParseKey(k, e.key)) return fail(name + " needs a key");
    } else if (name == "back") e.type = T::BackKey;
    else if (name == "focus_lost") e.type = T::FocusLost;
    else if (name == "focus_gained") e.type = T::FocusGained;
    else return fail("unknown event '" + name + "'");
    // `numbers` has already put the reason into `error`.
    if (!ok) return false;
    std::string extra;
    if (ls.Next(extra)) return fail("unexpected '" + extra + "' after " + name);
    parsed.push_back(en);
  }
  entries_ = std::move(parsed);
  Sort();
  return true;
}

bool InputScript::LoadResource(std::string_view path, std::string& error) {
  auto text = Resources::Load<TextAsset>(path, &error);
  if (!text) {
    Log::Error("Input: cannot load input script '" + std::string(path) + "': " + error);
    return false;
  }
  if (!Parse(text->text(), error)) {
    // Puts the path in front of the line number, for the caller as well as the log.
    error = std::string(path) + ": " + error;
    Log::Error("Input: bad input script " + error);
    return false;
  }
  return true;
}

InputScript& InputScript::Add(long long frame, const platform::PlatformEvent& e) {
  entries_.push_back({frame, e});
  Sort();
  return *this;
}

void InputScript::Sort() {
  // Must be stable: a touch_down and a touch_up of the same frame have to keep the order they were
  // given in.
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
}

}  // namespace sg
