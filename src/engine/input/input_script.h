// Recorded input for headless runs and tests: one event per line,
//
//   # frame  event         arguments (pixels from the top left, as the platform gives them)
//   0        touch_down    <finger> <x> <y>
//   3        touch_move    <finger> <x> <y>
//   9        touch_up      <finger> <x> <y>
//   9        touch_cancel  <finger>
//   12       mouse_down    <button> <x> <y>     (button 1 = left, the platform's numbering)
//   13       mouse_move    <x> <y>
//   14       mouse_up      <button> <x> <y>
//   20       key_down      <key>                (a letter, a digit, "escape", "space", "return" or a number)
//   21       key_up        <key>
//   30       back                               (the device's back key)
//   40       focus_lost | focus_gained
//
// Frames count from the frame after InputModule::Play. Lines may come in any
// order; events of one frame keep the order of their lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace sg {

class InputScript {
 public:
  struct Entry {
    long long frame = 0;
    platform::PlatformEvent event;
  };

  // False with the line number and the reason in `error`; nothing is kept then.
  bool Parse(std::string_view text, std::string& error);
  // Loads a text resource ("Tests/Input/drag"); false and logged when missing or bad.
  bool LoadResource(std::string_view path, std::string& error);

  InputScript& Add(long long frame, const platform::PlatformEvent& e);
  const std::vector<Entry>& entries() const { return entries_; }
  long long lastFrame() const { return entries_.empty() ? -1 : entries_.back().frame; }

 private:
  void Sort();
  std::vector<Entry> entries_;
};

}  // namespace sg
