// A label that shows one text key in the current language and follows every
// language change within a frame.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class Text;
class FieldReader;

class LocalizedText : public Component {
 public:
  std::string stringId;

  // Remembers the key and shows its text now.
  void SetText(std::string newStringId);
  // Shows the text of `id` on `label`; a missing label is skipped.
  static void SetText(Text* label, std::string_view id);
  // Refreshes every LocalizedText of the scene from its own key.
  static void SubscribeAll();

  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  void Refresh();

  Ref<Text> text_;
  WatchHandle watch_;
};

}  // namespace sg
