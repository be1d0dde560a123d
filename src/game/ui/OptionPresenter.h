// The options screen ("Prefabs_UI/Option"): sixteen language buttons, the
// sound and music switches, the cloud load and save buttons. The panel's root
// is a button on the backdrop: pressing outside the panel (or back) closes it.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class Button;

class OptionPresenter : public Component {
 public:
  static constexpr const char* kPath = "Prefabs_UI/Option";
  static constexpr const char* kLanguagePath = "pnl_Language/grp_Languages/language ({0})";
  static constexpr const char* kSoundPath = "pnl_Option/sound";
  static constexpr const char* kMusicPath = "pnl_Option/music";
  static constexpr const char* kCloudPath = "Prefabs_UI/Cloud";

  Ref<Button> cloudLoadButtton;
  Ref<Button> cloudSaveButtton;

  void Awake() override;
  void Start() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
  void Close();

 private:
  bool closing_ = false;
};

}  // namespace sg
