/*
 * Runs the avatar shop and the smaller views of the same saved progress. Avatars count from 1:
 * those up to currentAvatarUnlockTID (U below) are unlocked, U + 1 carries the running mission,
 * and later ones must wait. Paging and slot presses only change selectedAvatarTID, and a per-frame
 * watch then redraws; choosing, closing and buying also write the save. While the shop is open,
 * DisplayUpdate puts the selection into the record in memory, so the avatar really in use is held
 * in lastestRealAvatarTID. A finished mission runs UnlockCeremony, which moves U on and saves.
 */
#include "game/ui/ShopPresenter.h"

#include <cctype>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/app/prefs.h"
#include "engine/core/log.h"
#include "engine/render/particle_system.h"
#include "engine/resources/resources.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/routine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "game/audio/SoundController.h"
#include "game/data/DataTables.h"
#include "game/game_flow/GameController.h"
#include "game/game_flow/GameUtil.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "game/player/PlayerController.h"
#include "game/services/AchievementController.h"
#include "game/services/GameServiceManager.h"
#include "game/services/LogController.h"
#include "game/ui/ButtonEscape.h"
#include "game/ui/IntroPresenter.h"
#include "game/util/Extension.h"
#include "game/util/Finder.h"
#include "game/util/Format.h"
#include "game/util/TweenPlay.h"
#include "game/world/GameObjectManager.h"

namespace sg {

SG_REGISTER_COMPONENT(ShopPresenter);
SG_REGISTER_COMPONENT(CurrentMissionPresenter);
SG_REGISTER_COMPONENT(ShopItemPresenter);
SG_REGISTER_COMPONENT(BlockUpgradePresenter);

namespace {

GameController* Controller() {
  Scene* s = Scene::Current();
  return s ? s->FindObjectOfType<GameController>(true) : nullptr;
}

PlayerController* Player() {
  Scene* s = Scene::Current();
  return s ? s->FindObjectOfType<PlayerController>(true) : nullptr;
}

// Acts only on a difference, so a redraw that changes nothing leaves the object alone. An empty
// reference is skipped, which lets a design omit the part.
void SetShown(const Ref<GameObject>& go, bool on) {
  if (GameObject* g = go.get(); g && g->activeSelf() != on) g->SetActive(on);
}

void SetLabel(const Ref<Text>& label, const std::string& text) {
  if (Text* t = label.get(); t && t->text() != text) t->SetText(text);
}

// Gives an empty reference when the object or its component is absent, and logs nothing; callers
// test the reference before they use it.
template <class T>
Ref<T> ComponentAt(GameObject* root, const std::string& path) {
  GameObject* go = Finder::Find(root, path);
  return go ? Ref<T>(go->GetComponent<T>()) : Ref<T>();
}

// Compares without regard to case, but lowers only the table's side, so `skill` must be passed in
// lower case: "Booster" in the table matches "booster". The length test first rules out partial
// matches and keeps the index in range.
bool IsUnlockSkill(const LT_AvatarUnlockTable* row, std::string_view skill) {
  if (!row || row->UnlockAvatarSkill.size() != skill.size()) return false;
  for (size_t i = 0; i < skill.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(row->UnlockAvatarSkill[i])) != skill[i]) return false;
  return true;
}

// The avatar icons download after the web page's first frame (they are not needed before
// the title). An image asked for an icon that is not here yet shows it once it has come,
// unless it was asked for another icon meanwhile.
std::map<std::string, std::vector<Ref<Image>>>& Waiting() {
  // Keyed by icon path. A key that is present means a download is under way, even when its list is
  // empty because no image has asked for the icon yet.
  static std::map<std::string, std::vector<Ref<Image>>> w;
  return w;
}
std::map<const Image*, std::string>& Wanted() {
  // The path last recorded by ShowIcon for each image. The pointer is only a key here and is not
  // followed.
  static std::map<const Image*, std::string> w;
  return w;
}
bool IconHere(const std::string& path) {
  static const std::vector<std::string> png = {".png"};
  return !Resources::Locate(path, png).empty();
}
void FetchIcon(const std::string& path, Resources::LateFetch when) {
  // One download per path. A path already under way keeps the timing it was started with, whatever
  // `when` says now.
  if (Waiting().count(path) || IconHere(path)) return;
  // The entry is made before the fetch starts, so that the callback finds it whenever it runs and
  // a second request sees the path as taken.
  Waiting()[path];
  bool coming = Resources::FetchLate(path, ".png", [path](bool ok) {
    // Taken out of the map whether the download worked or not, so after a failure a later request
    // can try again.
    auto node = Waiting().extract(path);
    if (!ok || node.empty()) return;
    // An image may have died while it waited, or moved on. If a slot asked for A and then for B
    // and A lands last, Wanted holds B and A is not put on it.
    for (Ref<Image>& r : node.mapped())
      if (Image* i = r.get(); i && Wanted()[i] == path) i->SetSprite(path);
  }, when);
  // No download was started, so the mark must go, or the path would count as under way for good.
  if (!coming) Waiting().erase(path);
}
void ShowIcon(Image* icon, const std::string& path) {
  if (!icon || icon->sprite() == path) return;
  // Recorded before the lookup, so an icon that can be shown at once also replaces the claim of
  // one still on its way to the same image.
  Wanted()[icon] = path;
  if (IconHere(path)) {
    icon->SetSprite(path);
    return;
  }
  // Shown now (the title's next avatar, a shop slot): not behind the other late files.
  FetchIcon(path, Resources::LateFetch::Now);
  // The entry is missing when the fetch could not start, and then there is nothing to wait on. An
  // image asked again during the wait is queued again and is just given the same path twice.
  auto it = Waiting().find(path);
  if (it != Waiting().end()) it->second.push_back(icon);
}

}  // namespace

namespace {
// Dozens of downloads, each started and landed on the page's main thread: not while the
// start-up still runs, and one a frame, so they never hold the title back.
Routine PrefetchIconsOverFrames() {
  co_await WaitUntil([] { return IntroPresenter::loadingValue > 1; });
  // The paths are copied out first, so no iterator into the table is held across the frames that
  // the loop below waits for.
  std::vector<std::string> paths;
  for (const auto& [tid, row] : LT_AvatarUnlockTable::dicTable) paths.push_back(std::string(ShopPresenter::kIconFolder) + row.IconFileName);
  for (const std::string& path : paths) {
    if (Waiting().count(path) || IconHere(path)) continue;  // already here: no frame spent on it
    FetchIcon(path, Resources::LateFetch::AfterCover);
    co_await NextFrame();
  }
}
}  // namespace

void ShopPresenter::PrefetchIcons() { Routines::Start(nullptr, PrefetchIconsOverFrames()); }

// ---- ShopPresenter -------------------------------------------------------------------

void ShopPresenter::ReadFields(FieldReader& r) { r.Field("characterNameText", characterNameText); }
// `other` must be a ShopPresenter, as the cast is unchecked. Only the design field is copied; the
// slots and other parts are looked up by each instance in its own Awake.
void ShopPresenter::CopyFieldsFrom(const Component& other) {
  characterNameText = static_cast<const ShopPresenter&>(other).characterNameText;
}

GameObject* ShopPresenter::Part(const char* name) const { return Finder::Find(gameObject(), name); }

void ShopPresenter::Awake() {
  GameObject* root = gameObject();
  for (int s = 0; s < AVATAR_PER_CHARACTER; ++s) {
    const std::string base = Format("layout_middle/pnl_icongrid/grp_missionicons/btn_slot{0}", s);
    Slot& slot = slots_[s];
    slot.button = ComponentAt<Button>(root, base);
    slot.icon = ComponentAt<Image>(root, base + "/img_Active");
    slot.active1 = Finder::Find(root, base + "/img_Active/img_Active1");
    slot.current = Finder::Find(root, base + "/img_Current");
    slot.inactive = Finder::Find(root, base + "/img_Inactive");
    slot.inactiveLock = Finder::Find(root, base + "/img_Inactive/img_Inactive");
    slot.booster = Finder::Find(root, base + "/img_inActive/img_Booster");
    slot.magnet = Finder::Find(root, base + "/img_inActive/img_Magnet");
    slot.caption = ComponentAt<Text>(root, base + "/txt_Description");
    // The handler captures the slot's number on the page, not an avatar; PressSlot adds the
    // current page when the press comes.
    if (Button* b = slot.button.get()) b->onClick.Add(this, [this, s] { PressSlot(s); });
    else Log::Error(Format("ShopPresenter: no slot button at {0}", base));
  }
  closeButton_ = Part("layout_top/btn_closeshop");
  buttonLeft_ = Part("layout_top/button_left");
  buttonRight_ = Part("layout_top/button_right");
  btnSelect_ = Part("layout_middle/pnl_message/btn_select");
  txtMessage_ = Part("layout_Middle/pnl_Message/txt_Message");
  pnlMission_ = Part("layout_Middle/pnl_Message/pnl_Mission");
  grpGameMission_ = Part("layout_Middle/pnl_Message/pnl_Mission/grp_GameMission");
  grpPurchaseMission_ = Part("layout_Middle/pnl_Message/pnl_Mission/grp_PurchaseMission");
  missionTitle_ = ComponentAt<Text>(root, "layout_Middle/pnl_Message/pnl_Mission/grp_GameMission/txt_GameMission0");
  missionValue_ = ComponentAt<Text>(root, "layout_Middle/pnl_Message/pnl_Mission/grp_GameMission/txt_GameMission1");
  price_ = ComponentAt<Text>(
      root, "layout_Middle/pnl_Message/pnl_Mission/grp_PurchaseMission/btn_PurchaseMission1/txt_GemValue");
  pageLabel_ = ComponentAt<Text>(root, "layout_top/pnl_Name/txt_Page");
  gems_ = ComponentAt<Text>(root, "layout_top/grp_Gem/txt_Gem");

  // Ties a member function to a part's button, and skips the part if it or its Button is absent.
  auto press = [this](const Ref<GameObject>& go, void (ShopPresenter::*action)()) {
    Button* b = go ? go->GetComponent<Button>() : nullptr;
    if (b) b->onClick.Add(this, [this, action] { (this->*action)(); });
  };
  press(closeButton_, &ShopPresenter::PressClose);
  press(buttonLeft_, &ShopPresenter::PressLeft);
  press(buttonRight_, &ShopPresenter::PressRight);
  press(btnSelect_, &ShopPresenter::PressSelect);
  press(Part("layout_Middle/pnl_Message/pnl_Mission/grp_PurchaseMission/btn_PurchaseMission1"),
        &ShopPresenter::PressPurchase);
  // The back key closes the shop like its close button.
  if (GameObject* close = closeButton_.get(); close && !close->GetComponent<ButtonEscape>())
    close->AddComponent<ButtonEscape>();

  // Redraws when the selection, the unlock progress or the gem count changes, so the press
  // handlers need not redraw themselves. DisplayUpdate writes currentAvatarTID, which is
  // deliberately not among the watched values: its own write does not call for another redraw.
  watch_ = WatchEveryFrame(
      this,
      [] {
        const GameSaveFile& d = GameSaveFile::Data();
        return std::tuple<int, int, int>(selectedAvatarTID, d.currentAvatarUnlockTID, d.gemCount);
      },
      [this](const std::tuple<int, int, int>&) {
        if (isActiveAndEnabled()) DisplayUpdate();
      });
}

void ShopPresenter::OnEnable() {
  leaving_ = false;
  // A record restored from the cloud may carry numbers the table does not have.
  GameController::ClampAvatarProgress();
  // Must come before DisplayUpdate, which overwrites currentAvatarTID with the selection. Read
  // afterwards, it would give the previewed avatar, and closing the shop would keep that one.
  lastestRealAvatarTID = GameSaveFile::Data().currentAvatarTID;
  DisplayUpdate();
  StartCeremony();
}

void ShopPresenter::OnDisable() {
  // A ceremony cut short by leaving hands its effect back; the saved progress keeps the unlock waiting.
  if (GameObject* e = effect_.get())
    if (GameObjectManager* p = GameObjectManager::Instance()) p->DestoyGameObject(e);
  effect_.Reset();
  // StartCeremony refuses while this is set, so it is cleared for the next OnEnable to start a
  // waiting ceremony again.
  ceremonyRunning_ = false;
}

void ShopPresenter::PressSlot(int slot) {
  if (leaving_ || slot < 0 || slot >= AVATAR_PER_CHARACTER) return;
  // Slots count from 0 and avatars from 1: slot 2 on page 1 gives 3 + 8 = 11.
  selectedAvatarTID = (slot + 1) + CurrentPage() * AVATAR_PER_CHARACTER;
}

void ShopPresenter::PressLeft() {
  if (leaving_ || CurrentPage() <= 0) return;
  // Goes to the first avatar of the page before: from 19 on page 2, (19 - 9) / 8 is 1, which gives
  // 9. The guard above ensures a selection of at least 9, so the difference is not negative.
  selectedAvatarTID = ((selectedAvatarTID - 9) / 8) * 8 + 1;
}

void ShopPresenter::PressRight() {
  if (leaving_ || !LT_AvatarUnlockTable::Get(selectedAvatarTID + AVATAR_PER_CHARACTER)) return;
  // Goes to the first avatar of the next page: from 3, 10 / 8 is 1, which gives 9; from 8, 15 / 8
  // is also 1 and gives 9; from 9, 16 / 8 is 2 and gives 17.
  selectedAvatarTID = ((selectedAvatarTID + 7) / 8) * 8 + 1;
}

void ShopPresenter::PressClose() {
  if (leaving_) return;
  // Undoes the preview that DisplayUpdate left in the record. It has to happen before the save, or
  // the avatar merely looked at would be written as the one in use.
  GameSaveFile::Data().currentAvatarTID = lastestRealAvatarTID;
  GameSaveFile::Save();
  Leave();
}

void ShopPresenter::PressSelect() {
  if (leaving_ || selectedAvatarTID > GameSaveFile::Data().currentAvatarUnlockTID) return;
  // Both copies are set: the record for the save, and the remembered avatar so that the two agree.
  // An avatar above U is refused here as well as by hiding the button.
  lastestRealAvatarTID = selectedAvatarTID;
  GameSaveFile::Data().currentAvatarTID = lastestRealAvatarTID;
  GameSaveFile::Save();
  Leave();
}

// The purchase button lies under the mission panel, which DisplayUpdate shows only when the
// selection is U + 1, so the selected avatar is the one the running mission is for. A refused
// purchase returns before the mission value is touched.
void ShopPresenter::PressPurchase() {
  if (leaving_ || ceremonyRunning_ || !GameController::IsMission_Purchase()) return;
  if (!GameController::PurchaseCharacter(selectedAvatarTID, true)) return;
  GameSaveFile::Data().currentAvatarUnlockMissionValue = 2147483648.0f;
  // Paid and complete on disk before the ceremony: a kill now loses neither the gems nor the avatar.
  GameSaveFile::Save();
  StartCeremony();
}

void ShopPresenter::Leave() {
  // Blocks the shop's presses while the closing animation plays; OnEnable clears it for the next
  // visit. Without a TweenPlay to play backwards, the shop object is destroyed instead.
  leaving_ = true;
  if (TweenPlay* group = gameObject()->GetComponent<TweenPlay>()) group->PlayBackwards();
  else if (Scene* s = gameObject()->scene()) s->Destroy(gameObject());
  if (GameController* c = Controller()) c->GotoTitle();
}

void ShopPresenter::OnBeginDrag(Vector2 canvasPos) { dragStart_ = canvasPos; }

void ShopPresenter::OnEndDrag(Vector2 canvasPos) {
  Vector2 d = canvasPos - dragStart_;
  // The swipe must be long enough and clearly sideways. (-150, 90) passes, as 150 is at least 140
  // and at least 90 * 1.5 = 135; (-150, 110) is dropped, as 110 * 1.5 = 165 is more than 150.
  if (std::fabs(d.x) < kSwipeDistance || std::fabs(d.x) < std::fabs(d.y) * 1.5f) return;
  // Swiping left brings the next page, as on a phone's home screen.
  if (d.x < 0) PressRight();
  else PressLeft();
}

void ShopPresenter::DisplayUpdate() {
  GameSaveFile& data = GameSaveFile::Data();
  const int U = data.currentAvatarUnlockTID;
  const int selected = selectedAvatarTID;
  if (PlayerController* p = Player()) p->updateInfo();
  data.currentAvatarTID = selected;  // in memory only: the lobby model previews it

  // The selection decides which message part shows. With U = 10, avatar 10 gets the select button,
  // 11 the mission panel and 12 the text message.
  SetShown(btnSelect_, U >= selected);
  SetShown(pnlMission_, selected == U + 1);
  const bool purchase = GameController::IsMission_Purchase();
  SetShown(grpGameMission_, !purchase);
  SetShown(grpPurchaseMission_, purchase);
  if (purchase) SetLabel(price_, Format("{0:G7}", GameController::GetMissionValue1()));
  // These texts belong to U + 1, not to the selection. That fits because their panel shows only
  // while the two are the same.
  SetLabel(missionTitle_, GameController::GetAvatarUnlockMissionTitleText(U + 1));
  SetLabel(missionValue_, GameController::GetAvatarUnlockMissionValueText(U + 1));
  SetShown(txtMessage_, U + 1 < selected);
  SetShown(buttonLeft_, CurrentPage() > 0);
  SetShown(buttonRight_, LT_AvatarUnlockTable::Get(selected + AVATAR_PER_CHARACTER) != nullptr);
  // The table's last key, rounded up to whole pages: a last key of 20 gives (20 + 7) / 8 = 3. An
  // empty table has no last key to read, so it counts as one page.
  const int pages = LT_AvatarUnlockTable::dicTable.empty()
                        ? 1
                        : (LT_AvatarUnlockTable::dicTable.rbegin()->first + AVATAR_PER_CHARACTER - 1) /
                              AVATAR_PER_CHARACTER;
  SetLabel(pageLabel_, Format("{0}/{1}", CurrentPage() + 1, pages));
  SetLabel(gems_, Extension::ToNumberString(data.gemCount));

  const std::string mission = GameLanguage::GetText("FEATURED_TEXT_MISSION");
  const std::string avatar = GameLanguage::GetText("FEATURED_TEXT_AVATAR");
  for (int s = 0; s < AVATAR_PER_CHARACTER; ++s) {
    // The avatar number for this slot, the reverse of PressSlot: on page 1, slot 2 is 8 + 2 + 1 =
    // 11.
    const int a = AVATAR_PER_CHARACTER * CurrentPage() + s + 1;
    const LT_AvatarUnlockTable* row = LT_AvatarUnlockTable::Get(a);
    Slot& slot = slots_[s];
    // A short last page: slots past the table are left out rather than shown empty.
    if (GameObject* b = slot.button ? slot.button->gameObject() : nullptr) b->SetActive(row != nullptr);
    if (!row) continue;
    iconPath_ = kIconFolder;
    iconPath_ += row->IconFileName;
    ShowIcon(slot.icon.get(), iconPath_);
    SetShown(slot.current, a == U + 1);
    SetShown(slot.inactive, a > U);
    SetShown(slot.inactiveLock, a > U);
    // The lock was set just above from the progress alone. A row that unlocks a skill shows that
    // skill's mark in its place, so these steps must follow the lock's. Both marks are first
    // turned off, since the slot may have shown another page's avatar before.
    SetShown(slot.booster, false);
    if (IsUnlockSkill(row, "booster")) {
      SetShown(slot.inactiveLock, false);
      SetShown(slot.booster, true);
    }
    SetShown(slot.magnet, false);
    if (IsUnlockSkill(row, "magnetic")) {
      SetShown(slot.inactiveLock, false);
      SetShown(slot.magnet, true);
    }
    SetShown(slot.active1, a != selected);
    // With U = 10, slot 11 is captioned with the mission word and 11, and slot 10 with the avatar
    // word and 10.
    SetLabel(slot.caption, Format("{0} {1}", a > U ? mission : avatar, a));
  }
  if (const LT_AvatarUnlockTable* row = LT_AvatarUnlockTable::Get(selected))
    SetLabel(characterNameText, GameLanguage::GetText(row->CharacterNameKey));
}

void ShopPresenter::StartCeremony() {
  // Called on every enable and after a purchase, so it must do nothing when no mission is complete
  // or a ceremony is already under way.
  if (ceremonyRunning_ || !GameController::IsMissionComplete()) return;
  StartCoroutine(UnlockCeremony());
}

Routine ShopPresenter::UnlockCeremony() {
  if (!GameController::IsMissionComplete()) co_return;
  ceremonyRunning_ = true;
  GameObjectManager* pool = GameObjectManager::Instance();
  PlayerController* player = Player();
  // Made ahead of time and hidden at once, so that it does not show during the waits below.
  // Without a pool or an effect, the unlock still goes through.
  GameObject* fx = pool ? pool->CreateGameObject(kUnlockEffect, player ? player->transform() : nullptr, true) : nullptr;
  effect_ = fx;
  if (fx) fx->SetActive(false);
  GameSaveFile& data = GameSaveFile::Data();
  // If another avatar is being looked at, the shop first turns to the one about to be unlocked.
  // The watch redraws after the change, and the second wait leaves the player time to see it.
  if (selectedAvatarTID != data.currentAvatarUnlockTID + 1) {
    co_await WaitSeconds(1.0);
    selectedAvatarTID = GameSaveFile::Data().currentAvatarUnlockTID + 1;
    co_await WaitSeconds(1.0);
    co_await NextFrame();
  }
  // Read again through the reference, not through `fx`: OnDisable may have given the effect back
  // and cleared effect_ during the waits.
  if (GameObject* e = effect_.get()) {
    e->SetActive(true);
    std::vector<ParticleSystem*> systems;
    e->GetComponentsInChildren(systems, true);
    for (ParticleSystem* ps : systems) ps->Play();
  }
  GameSaveFile& d = GameSaveFile::Data();
  // The unlock itself. The number moves on and the mission value starts from 0 for the next
  // avatar, together with one save. A stop before this point leaves the finished mission in the
  // record; a stop after it loses only the rest of the ceremony.
  d.currentAvatarUnlockTID += 1;
  d.currentAvatarUnlockMissionValue = 0;
  // The selection becomes the avatar in use, so closing the shop afterwards keeps it instead of
  // going back to the earlier one.
  lastestRealAvatarTID = selectedAvatarTID;
  d.currentAvatarTID = lastestRealAvatarTID;
  GameSaveFile::Save();
  unlocksPerformed += 1;
  if (SoundController* s = SoundController::Instance()) s->PlayOneShot("character_unlock");

  const int U = d.currentAvatarUnlockTID;
  AchievementController::OnAvatarUnlockCounter(U);
  // Each full page of eight has an event of its own, sent besides the general one below: reaching
  // 16 sends both, 17 only the general one.
  switch (U) {
    case 8: LogController::Unlock_Avatar_08(); break;
    case 16: LogController::Unlock_Avatar_16(); break;
    case 24: LogController::Unlock_Avatar_24(); break;
    case 32: LogController::Unlock_Avatar_32(); break;
    case 40: LogController::Unlock_Avatar_40(); break;
    case 48: LogController::Unlock_Avatar_48(); break;
    case 56: LogController::Unlock_Avatar_56(); break;
    default: break;
  }
  if (U >= 2 && U <= 56) LogController::Unlock_Avatar(U);

  co_await WaitSeconds(1.0);
  if (GameObject* e = effect_.get()) {
    if (GameObjectManager* p = GameObjectManager::Instance()) p->DestoyGameObject(e);
    effect_.Reset();
  }
  // Review prompts at the fourth and eighth avatar, once each.
  const char* reviewId = nullptr;
  for (auto [at, pref, id] : {std::tuple{4, "store_review_avatar_unlock_4", "avatar_unlock_4"},
                              std::tuple{8, "store_review_avatar_unlock_8", "avatar_unlock_8"}})
    if (U == at && PlayerPrefs::GetInt(pref, 0) != 1) {
      PlayerPrefs::SetInt(pref, 1);
      PlayerPrefs::Save();
      reviewId = id;
    }
  if (reviewId) Log::Info(Format("StoreReview requested: {0}", reviewId));
  ceremonyRunning_ = false;
}

// ---- CurrentMissionPresenter ------------------------------------------------------------

void CurrentMissionPresenter::ReadFields(FieldReader& r) {
  // Every design field is named here and again in CopyFieldsFrom. A new one has to go into both,
  // or copies of the component would keep its default value.
  r.Field("shopNotice", shopNotice);
  r.Field("missionRoot", missionRoot);
  r.Field("missionCompleteRoot", missionCompleteRoot);
  r.Field("shopShotcutButton", shopShotcutButton);
  r.Field("missionTitleText", missionTitleText);
  r.Field("missionDetailText", missionDetailText);
  r.Field("missionCompleteTitleText", missionCompleteTitleText);
  r.Field("missionCompleteDetailText", missionCompleteDetailText);
  r.Field("missionIcon", missionIcon);
}

void CurrentMissionPresenter::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const CurrentMissionPresenter&>(other);
  shopNotice = o.shopNotice;
  missionRoot = o.missionRoot;
  missionCompleteRoot = o.missionCompleteRoot;
  shopShotcutButton = o.shopShotcutButton;
  missionTitleText = o.missionTitleText;
  missionDetailText = o.missionDetailText;
  missionCompleteTitleText = o.missionCompleteTitleText;
  missionCompleteDetailText = o.missionCompleteDetailText;
  missionIcon = o.missionIcon;
}

void CurrentMissionPresenter::Awake() {
  missionWatch_ = WatchEveryFixedStep(
      this,
      []() -> std::pair<float, int> {
        // Before loading there is no progress to show. NAN equals no number, itself included, so
        // the first real reading differs from this one whatever the save holds.
        if (!GameController::LoadedApp) return {NAN, -1};
        const GameSaveFile& d = GameSaveFile::Data();
        return {d.currentAvatarUnlockMissionValue, d.currentAvatarUnlockTID};
      },
      [this](const std::pair<float, int>&) { MissionUpdate(); });
  // The labels hold translated text, so a change of language redraws them even when the mission
  // has not moved.
  languageWatch_ = WatchEveryFixedStep(
      this, [] { return GameLanguage::language.Value(); }, [this](const ELanguage&) { MissionUpdate(); });
  if (Button* b = shopShotcutButton.get())
    b->onClick.Add(this, [this] {
      if (!isActiveAndEnabled()) return;
      if (GameController* c = Controller()) c->GotoShop(GameSaveFile::Data().currentAvatarUnlockTID + 1);
    });
}

void CurrentMissionPresenter::MissionUpdate() {
  if (!GameController::LoadedApp) return;
  const int U = GameSaveFile::Data().currentAvatarUnlockTID;
  bool complete = GameController::IsMissionComplete();
  SetShown(shopNotice, complete);
  const LT_AvatarUnlockTable* row = LT_AvatarUnlockTable::Get(U + 1);
  if (row) {
    SetShown(missionRoot, !complete);
  } else {
    // No row after U means that no mission is left. Clearing `complete` here hides the completed
    // view below as well, so neither root shows.
    SetShown(missionRoot, false);
    complete = false;
  }
  SetShown(missionCompleteRoot, complete);
  const std::string title = GameController::GetAvatarUnlockMissionTitleText(U + 1);
  const std::string detail = GameController::GetAvatarUnlockMissionValueText(U + 1);
  SetLabel(missionTitleText, title);
  SetLabel(missionDetailText, detail);
  SetLabel(missionCompleteTitleText, title);
  SetLabel(missionCompleteDetailText, detail);
  // The shortcut into the shop is offered only for a mission of the "buy" category; without a row
  // the first test fails and Category is not read.
  if (Button* b = shopShotcutButton.get()) b->gameObject()->SetActive(row && row->Category == "buy");
  const LT_AvatarUnlockTable* iconRow = row ? row : LT_AvatarUnlockTable::Get(U);
  if (iconRow) ShowIcon(missionIcon.get(), std::string(ShopPresenter::kIconFolder) + iconRow->IconFileName);
  // Shared by all instances, so the prefetch starts once per run. It comes after ShowIcon above,
  // so the mission's own icon is asked for first, with the more urgent timing.
  static bool prefetched = false;
  if (!prefetched) {
    prefetched = true;
    ShopPresenter::PrefetchIcons();
  }
}

// ---- ShopItemPresenter -------------------------------------------------------------------

void ShopItemPresenter::ReadFields(FieldReader& r) {
  r.Field("characterTID", characterTID);
  r.Field("upgradeTID", upgradeTID);
  r.Field("icon", icon);
  r.Field("selectedBox", selectedBox);
  r.Field("lockGo", lockGo);
  r.Field("recommendGo", recommendGo);
}

void ShopItemPresenter::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const ShopItemPresenter&>(other);
  characterTID = o.characterTID;
  upgradeTID = o.upgradeTID;
  icon = o.icon;
  selectedBox = o.selectedBox;
  lockGo = o.lockGo;
  recommendGo = o.recommendGo;
}

void ShopItemPresenter::Awake() {
  // Watches only the avatar in use. A change in what is purchased does not reach the tile this
  // way; it shows at the next OnEnable or UpdateAllInfo.
  watch_ = WatchEveryFixedStep(
      this, [] { return GameSaveFile::Data().currentAvatarTID; }, [this](const int&) { UpdateInfo(); });
  if (Button* b = gameObject()->GetComponent<Button>()) b->onClick.Add(this, [this] { Press(); });
}

void ShopItemPresenter::OnEnable() { UpdateInfo(); }

void ShopItemPresenter::UpdateAllInfo() {
  Scene* s = Scene::Current();
  if (!s) return;
  std::vector<ShopItemPresenter*> all;
  s->FindObjectsOfType(all);
  for (ShopItemPresenter* item : all) item->UpdateInfo();
}

void ShopItemPresenter::UpdateInfo() {
  const bool purchased = GameUtil::IsPurchasedAvatar(upgradeTID);
  SetShown(selectedBox, upgradeTID == GameSaveFile::Data().currentAvatarTID);
  SetShown(lockGo, !purchased);
  // A tile is recommended only if its avatar counts as a character, is not yet purchased, and the
  // character before it has all its avatars.
  SetShown(recommendGo, GameUtil::IsCharacter(upgradeTID) && !purchased &&
                            GameUtil::IsPurchasedAllAvatarsInCharacter(GameUtil::GetCharacterTID(upgradeTID) - 1));
}

void ShopItemPresenter::Press() {
  // Changes the record in memory without saving it. Each tile watches this value, so the old tile
  // drops its mark and the new one gains it. An upgradeTID of 0, the default, stands for no avatar
  // and is ignored.
  if (upgradeTID > 0) GameSaveFile::Data().currentAvatarTID = upgradeTID;
}

// ---- BlockUpgradePresenter ---------------------------------------------------------------

void BlockUpgradePresenter::Awake() {
  if (Button* b = gameObject()->GetComponent<Button>())
    b->onClick.Add(this, [] {
      // The controller is looked up at each press instead of being kept from Awake, so one created
      // later is found; with none, the press does nothing.
      if (GameController* c = Controller()) c->UpgradeBlockItem();
    });
}

}  // namespace sg
