/*
 * Runs the cloud save and load panel: Open builds it from the prefab, Start wires the buttons and
 * begins a preload, and the confirm button starts LoadToCloud or SaveToCloud by the current
 * actionType. A request's answer lands in a shared Outcome that the routine polls until done is
 * set, so callback and routine meet only there. Confirm is off while a request of the panel is
 * pending, and both confirm routines end by closing the panel. UpdateInfo redraws the labels and
 * the device column.
 */
#include "game/services/CloudPresenter.h"

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/game_flow/GameController.h"
#include "game/localization/GameLanguage.h"
#include "game/localization/LocalizedText.h"
#include "game/persistence/GameSaveFile.h"
#include "game/ui/GamePopup.h"
#include "game/util/Extension.h"
#include "game/util/Finder.h"
#include "game/util/TweenPlay.h"
#include "game/world/GameObjectManager.h"

namespace sg {

SG_REGISTER_COMPONENT(CloudPresenter);

// The enum is read through an int, and only 1 becomes Save: 0, 2 or -1 end as Load.
void CloudPresenter::ReadFields(FieldReader& r) {
  int action = static_cast<int>(actionType);
  r.Field("actionType", action);
  actionType = action == 1 ? CloudActionType::Save : CloudActionType::Load;
  r.Field("titleText", titleText);
  r.Field("messageText", messageText);
  r.Field("cloudTitleText", cloudTitleText);
  r.Field("cloudDataText", cloudDataText);
  r.Field("localTitleText", localTitleText);
  r.Field("localDataText", localDataText);
  r.Field("confirmButtonText", confirmButtonText);
  r.Field("confirmButton", confirmButton);
  r.Field("cancelButton", cancelButton);
}

// `other` must really be a CloudPresenter, since the cast is not checked. The two watch handles
// are not copied: they belong to one panel, and Start makes them.
void CloudPresenter::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const CloudPresenter&>(other);
  actionType = o.actionType;
  titleText = o.titleText;
  messageText = o.messageText;
  cloudTitleText = o.cloudTitleText;
  cloudDataText = o.cloudDataText;
  localTitleText = o.localTitleText;
  localDataText = o.localDataText;
  confirmButtonText = o.confirmButtonText;
  confirmButton = o.confirmButton;
  cancelButton = o.cancelButton;
}

CloudPresenter* CloudPresenter::Open(CloudActionType type) {
  GameObject* parent = Finder::Find(kParentPath);
  GameObjectManager* pool = GameObjectManager::Instance();
  GameObject* go = pool ? pool->CreateGameObject(kPath, parent ? parent->transform() : nullptr, false) : nullptr;
  CloudPresenter* panel = go ? go->GetComponent<CloudPresenter>() : nullptr;
  if (!panel) {
    Log::Error(std::string("CloudPresenter: ") + kPath + " could not be made");
    return nullptr;
  }
  panel->actionType = type;
  if (TweenPlay* group = go->GetComponent<TweenPlay>()) group->Play();
  return panel;
}

// Until its preload has answered, the panel takes no confirm.
void CloudPresenter::Awake() { SetConfirmInteractable(false); }

void CloudPresenter::Start() {
  if (Button* b = cancelButton.get()) b->onClick.Add(this, [this] { Close(); });
  if (Button* b = confirmButton.get())
    b->onClick.Add(this, [this] {
      // actionType is read at the click, not when the handler is added, so a type set after Start
      // is still the one carried out.
      if (actionType == CloudActionType::Save)
        StartCoroutine(SaveToCloud());
      else
        StartCoroutine(LoadToCloud());
    });
  // Labels, arrow and icon depend on actionType, which is a plain public field without a setter,
  // so it is polled; the cast gives the watch an int to compare.
  actionWatch_ = WatchEveryFixedStep(
      this, [this] { return static_cast<int>(actionType); }, [this](const int&) { UpdateInfo(); });
  SetConfirmInteractable(false);
  StartCoroutine(PreLoadToCloud());
  languageWatch_ = WatchEveryFrame(
      this, [] { return GameLanguage::language.Value(); }, [this](const ELanguage&) { UpdateInfo(); });
}

void CloudPresenter::SetConfirmInteractable(bool on) {
  if (Button* b = confirmButton.get()) b->interactable = on;
}

// With a TweenPlay the panel only plays its opening backwards and is not destroyed here; without
// one there is nothing to play and the object is destroyed.
void CloudPresenter::Close() {
  if (TweenPlay* group = gameObject()->GetComponent<TweenPlay>())
    group->PlayBackwards();
  else
    Destroy(gameObject());
}

// `separators` reaches the score and the gems through the number helper, while the unlock number
// is printed plain in both modes. A score of 12500 stays "12500" with false and is grouped in
// thousands with true.
std::string CloudPresenter::Summary(const GameSaveFile& record, bool separators) {
  auto number = [separators](int v) { return separators ? Extension::ToNumberString(v) : std::to_string(v); };
  return GameLanguage::GetTextFormat("UI_Cloud_AvatarUnlock_Level", std::to_string(record.currentAvatarUnlockTID)) +
         "\n" + GameLanguage::GetTextFormat("UI_Cloud_Best_Record", number(record.bestScore)) + "\n" +
         GameLanguage::GetTextFormat("UI_Cloud_Gem_Count", number(record.gemCount));
}

void CloudPresenter::UpdateInfo() {
  bool save = actionType == CloudActionType::Save;
  LocalizedText::SetText(titleText.get(), save ? "MainUI_TXT_Cloud_Save" : "MainUI_TXT_Cloud_Load");
  LocalizedText::SetText(messageText.get(), save ? "UI_Cloud_Text_Info_Save_Body" : "UI_Cloud_Text_Info_Load_Body");
  LocalizedText::SetText(confirmButtonText.get(), save ? "UI_Cloud_Button_Save" : "UI_Cloud_Button_Load");
  LocalizedText::SetText(cloudTitleText.get(), "UI_Cloud_Data_Cloud");
  LocalizedText::SetText(localTitleText.get(), "UI_Cloud_Data_Device");
  // Taken from GameSaveFile::Data() at each call, so a redraw shows the device's record as it is
  // then. cloudDataText is left alone, as its content comes from PreLoadToCloud.
  if (Text* t = localDataText.get()) t->SetText(Summary(GameSaveFile::Data(), true));
  // The design's arrow points the way the record goes (the cloud column is on the left).
  if (Transform* arrow = transform()->Find("Panel/Arrow"))
    if (Image* img = arrow->gameObject()->GetComponent<Image>())
      img->SetSprite(save ? "Textures/GameService/ArrowLeft" : "Textures/GameService/ArrowRight");
  if (Transform* icon = transform()->Find("Panel/CloudColumn/Icon"))
    if (Image* img = icon->gameObject()->GetComponent<Image>())
      img->SetSprite(save ? "Textures/GameService/CloudUp" : "Textures/GameService/CloudDown");
}

namespace {

// Starts as an unanswered failure. The callbacks set done last, after result and record, because
// the waiting routine reads those two as soon as it sees done.
struct Outcome {
  EResult result = EResult::Fail;
  std::shared_ptr<GameSaveFile> record;
  bool done = false;
};

// The cloud request; the outcome outlives the panel, so a late answer after the
// panel closed only fills a record nobody reads.
std::shared_ptr<Outcome> RequestLoad() {
  auto outcome = std::make_shared<Outcome>();
  GameSaveFile::LoadToCloud([outcome](EResult r, std::shared_ptr<GameSaveFile> record) {
    outcome->result = r;
    outcome->record = std::move(record);
    outcome->done = true;
  });
  return outcome;
}

// Fail and a value outside the enum share the return after the switch. Leaving out a default lets
// the compiler warn when an enumerator is added without a case.
const char* LoadResultKey(EResult r) {
  switch (r) {
    case EResult::LoginDisabled:
      return "Error_Login";
    case EResult::NotExistFile:
      return "Cloud_No_Data";
    case EResult::Success:
      return "Cloud_Load_OK";
    case EResult::Fail:
      break;
  }
  return "Cloud_Load_Fail";
}

void ResultPopup(const char* key) {
  if (GamePopup* p = GamePopup::Popup_OneButton()) p->SetText(GameLanguage::GetText(key))->Open(0);
}

}  // namespace

Routine CloudPresenter::PreLoadToCloud() {
  SetConfirmInteractable(false);
  if (Text* t = cloudDataText.get()) t->SetText("");
  std::shared_ptr<Outcome> outcome = RequestLoad();
  co_await WaitUntil([outcome] { return outcome->done; });
  // Confirm comes back whatever the answer was: a save needs no cloud copy and a load asks the
  // cloud again, so a failed preload blocks neither.
  SetConfirmInteractable(true);
  std::string text;
  if (outcome->result == EResult::Success)
    // An entry without data has nothing to show: it reads as no copy.
    text = outcome->record ? Summary(*outcome->record, false) : GameLanguage::GetText("Cloud_No_Data");
  else
    text = GameLanguage::GetText(LoadResultKey(outcome->result));
  if (Text* t = cloudDataText.get()) t->SetText(text);
}

Routine CloudPresenter::LoadToCloud() {
  SetConfirmInteractable(false);
  GameController::VisibleLoadingPanel(true);
  // A fresh request, not the preload's record, so what gets loaded is what the cloud answers after
  // the click.
  std::shared_ptr<Outcome> outcome = RequestLoad();
  co_await WaitUntil([outcome] { return outcome->done; });
  SetConfirmInteractable(true);
  GameController::VisibleLoadingPanel(false);
  if (outcome->result == EResult::Success && outcome->record) {
    GameSaveFile::Load(outcome->record.get());
    ResultPopup("Cloud_Load_OK");
  } else if (outcome->result == EResult::Success) {
    // Loaded nothing: saying it loaded would be wrong, and nothing changed.
    ResultPopup("Cloud_No_Data");
  } else {
    ResultPopup(LoadResultKey(outcome->result));
  }
  Close();
}

Routine CloudPresenter::SaveToCloud() {
  SetConfirmInteractable(false);
  GameController::VisibleLoadingPanel(true);
  auto outcome = std::make_shared<Outcome>();
  GameSaveFile::SaveToCloud(GameSaveFile::Data(), [outcome](EResult r) {
    outcome->result = r;
    outcome->done = true;
  });
  co_await WaitUntil([outcome] { return outcome->done; });
  SetConfirmInteractable(true);
  GameController::VisibleLoadingPanel(false);
  // Every result but Success, LoginDisabled included, shows the same failure text, and the panel
  // closes after a failure too.
  ResultPopup(outcome->result == EResult::Success ? "Cloud_Save_OK" : "Cloud_Save_Fail");
  Close();
}

}  // namespace sg
