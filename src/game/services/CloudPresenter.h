// The cloud panel ("Prefabs_UI/Cloud"): the cloud copy's summary next to the
// device's, and a confirm button that saves the device's record to the cloud or
// loads the cloud's over it, with the outcome in a popup. The opener sets
// actionType right after creating it.
#pragma once

#include <memory>

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/time/routine.h"
#include "game/services/GameServiceImpl.h"

namespace sg {

class Button;
class Text;
class GameSaveFile;

enum class CloudActionType : int { Load = 0, Save = 1 };

class CloudPresenter : public Component {
 public:
  static constexpr const char* kPath = "Prefabs_UI/Cloud";
  static constexpr const char* kParentPath = "Canvas_Ui";

  CloudActionType actionType = CloudActionType::Load;
  Ref<Text> titleText, messageText;
  Ref<Text> cloudTitleText, cloudDataText;
  Ref<Text> localTitleText, localDataText;
  Ref<Text> confirmButtonText;
  Ref<Button> confirmButton, cancelButton;

  // Makes a panel under "Canvas_Ui" set to `type`; null when the design is missing.
  static CloudPresenter* Open(CloudActionType type);

  void UpdateInfo();
  Routine PreLoadToCloud();
  Routine LoadToCloud();
  Routine SaveToCloud();

  void Awake() override;
  void Start() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

  // The three summary lines of a record; `separators` puts thousands separators in
  // the best score and the gems (the device column does, the cloud column does not).
  static std::string Summary(const GameSaveFile& record, bool separators);

 private:
  void Close();
  void SetConfirmInteractable(bool on);
  WatchHandle actionWatch_, languageWatch_;
};

}  // namespace sg
