/*
 * Shows a randomly picked promotion row on the title screen and pays coins for following it,
 * within daily and timed limits. Two badges do this with separate bookkeeping: one asks a
 * controller that keeps its count and last reward time in the preferences, the other keeps count,
 * day and next reward time in the save file. Both stay hidden until the app has loaded, then wire
 * themselves once to the game state and redraw on entering the title. Row picking, reward tiers,
 * icon display and the wait for a late icon are shared helpers.
 */
#include "game/cross_promotion/CrossPromotion.h"

#include <cmath>

#include "engine/app/application.h"
#include "engine/app/prefs.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/gif/gif_player.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
#include "engine/time/routine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/cross_promotion/CrossPromotionTime.h"
#include "game/data/DataTables.h"
#include "game/game_flow/GameController.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "game/services/LogController.h"
#include "game/ui/GamePopup.h"
#include "game/ui/ScreenUtil.h"
#include "game/util/Extension.h"
#include "game/util/Finder.h"
#include "game/world/GameObjectManager.h"

namespace sg {

SG_REGISTER_COMPONENT(CrossPromotionController);
SG_REGISTER_COMPONENT(CrossPromotionButton);
SG_REGISTER_COMPONENT(CrossPromotion2Presenter);

namespace CrossPromotion {

// Steps an iterator to a random index, since the table is walked rather than indexed. The index
// must stay below the size: with 3 rows, 0 to 2 are valid and 3 would dereference end(). The
// pointer refers into the table itself, and an empty table gives null.
const CrossPromotionTable* RandomRow() {
  const auto& rows = CrossPromotionTable::dicTable;
  if (rows.empty()) return nullptr;
  int n = Random::Range(0, static_cast<int>(rows.size()));
  auto it = rows.begin();
  std::advance(it, n);
  return &it->second;
}

bool IsIPhone() { return Application::platform() == RuntimePlatform::IPhonePlayer; }

// Every platform other than the iPhone player takes AOS_GameURL.
void OpenStorePage(const CrossPromotionTable& row) {
  // A page that cannot be opened is the platform's matter (it logs); the reward stands.
  Application::OpenURL(IsIPhone() ? row.IOS_GameURL : row.AOS_GameURL);
}

// Keeps what follows the last slash and adds the extension: "Icons/Promo/foo" gives "foo.gif", and
// a path without a slash is used whole.
std::string GifFileFor(const std::string& iconPath) {
  size_t slash = iconPath.find_last_of('/');
  return (slash == std::string::npos ? iconPath : iconPath.substr(slash + 1)) + ".gif";
}

// `countToday` is the number of rewards already taken, not the one being taken: 0 pays the first
// tier, 2 the third, and 3 or more pays nothing. A null row also pays 0.
int RewardFor(const CrossPromotionTable* row, int countToday) {
  if (!row) return 0;
  switch (countToday) {
    case 0: return row->Reward_StarCoin1;
    case 1: return row->Reward_StarCoin2;
    case 2: return row->Reward_StarCoin3;
    default: return 0;
  }
}

}  // namespace CrossPromotion

namespace {

// Kept, not searched for: a walk over the whole scene (the pool's instances included)
// costs milliseconds, and the title asks at every entry.
GameController* FindGameController() { return screen::Controller(); }

// The still icon first, so an animation that cannot be read leaves it showing. True while
// the icon is still on its way (the web page's later package): the badge waits for it.
bool ShowIcon(GifPlayer* gif, Image* still, const CrossPromotionTable& row) {
  if (still) still->SetSprite(row.Promotion_Icon);
  Image* own = gif ? gif->gameObject()->GetComponent<Image>() : nullptr;
  // Evaluated at each return rather than once here, so it sees the sprites set further down.
  auto awaiting = [&] { return (still && still->awaitingSprite()) || (own && own->awaitingSprite()); };
  if (!gif) return awaiting();
  std::string file = CrossPromotion::GifFileFor(row.Promotion_Icon);
  // The same animation already running is left alone, so a redraw does not restart it. After a
  // failed Init the player is not initialized, and the next call tries again.
  if (gif->fileName() == file && gif->initialized()) return awaiting();
  // The player's own image may be the same object as `still`, which already has the sprite by now.
  if (own && own != still) own->SetSprite(row.Promotion_Icon);
  gif->SetFileName(file);
  if (!gif->Init()) Log::Warning("cross promotion: no animated icon " + file + "; the still icon stays");
  return awaiting();
}

// A badge whose icon has not landed stays hidden (an empty tile would show); `again` shows it
// once the icon is there. The callback runs at most once per wait.
template <typename Badge>
void HideUntilStreamed(Badge* badge, GameObject* root, bool& waiting, void (Badge::*again)()) {
  // Hides even when a wait is already pending, because the caller may have just switched the root
  // on.
  if (root) root->SetActive(false);
  // One pending callback is enough: it redraws from the badge's state at that time, not from the
  // row that started the wait.
  if (waiting) return;
  Ref<Badge> self = badge;
  // `waiting` is a reference to a member of the badge, so the callback may touch it only after the
  // weak-style check of `self` has shown that the badge still exists.
  waiting = Resources::WhenStreamed([self, &waiting, again] {
    if (Badge* b = self.get()) {
      // Cleared before the redraw, so that `again` can start a new wait if its icon is still
      // missing.
      waiting = false;
      (b->*again)();
    }
  });
}

}  // namespace

// ---- CrossPromotionController ----------------------------------------------------------

CrossPromotionController* CrossPromotionController::Instance() {
  Scene* s = Scene::Current();
  return s ? s->FindObjectOfType<CrossPromotionController>(true) : nullptr;
}

void CrossPromotionController::ReadFields(FieldReader& r) { r.Field("RewardTerm", RewardTerm); }
void CrossPromotionController::CopyFieldsFrom(const Component& other) {
  RewardTerm = static_cast<const CrossPromotionController&>(other).RewardTerm;
}

// The local date is itself the preference key of the day's count, so a new day reads the default 0
// without any reset.
std::string CrossPromotionController::TodayKey() { return CrossPromotionTime::LocalNow().ToString("yyyyMMdd"); }

const CrossPromotionTable* CrossPromotionController::GetRandomPromotionInfo() {
  CurrentPromotionTable = CrossPromotion::RandomRow();
  return CurrentPromotionTable;
}

int CrossPromotionController::GetCrossPromotionCnt() const { return PlayerPrefs::GetInt(TodayKey(), 0); }
void CrossPromotionController::SaveCroPromotionCnt(int count) { PlayerPrefs::SetInt(TodayKey(), count); }

// Seconds counted from the day of the month: day 2 at 01:00:05 gives 172800 + 3600 + 5 = 176405.
// The largest value, 2764799, is still a whole number that a float holds exactly.
float CrossPromotionController::GetNowTime() {
  DateTime d = CrossPromotionTime::LocalNow();
  // Hundredths of a second: the clock reads whole seconds.
  return static_cast<float>(d.day * 86400 + d.hour * 3600 + d.minute * 60 + d.second);
}

float CrossPromotionController::GetLastSaveRewardTime() const { return PlayerPrefs::GetFloat(kLastRewardTime, 0); }

// Stores the moment in two forms: IsCrossPromotionAble measures from the full date string and
// turns to the float only when that string does not parse.
void CrossPromotionController::SaveLastRewardTime() {
  PlayerPrefs::SetFloat(kLastRewardTime, GetNowTime());
  PlayerPrefs::SetString(kLastRewardDateTime, CrossPromotionTime::LocalNow().ToString("yyyyMMddHHmmss"));
}

// Needs both a free reward today and RewardTerm seconds since the last one. With a term of 60, a
// gap of 59 seconds fails and 60 passes.
bool CrossPromotionController::IsCrossPromotionAble() const {
  if (GetCrossPromotionCnt() >= kRewardsPerDay) return false;
  std::string last = PlayerPrefs::GetString(kLastRewardDateTime, "");
  if (auto d = DateTime::ParseExact(last, "yyyyMMddHHmmss")) {
    int64_t gap = CrossPromotionTime::Ticks(CrossPromotionTime::LocalNow()) - CrossPromotionTime::Ticks(*d);
    // A clock set back before the last reward gives nothing until it has passed it again.
    return gap >= static_cast<int64_t>(RewardTerm) * CrossPromotionTime::kTicksPerSecond;
  }
  return GetNowTime() - GetLastSaveRewardTime() >= RewardTerm;
}

// Counts first, then pays by the count before this call: the first reward of the day makes `count`
// 1 and pays tier 0. The coins come from the row last picked by GetRandomPromotionInfo; with none
// picked the count still rises but the payment is 0.
void CrossPromotionController::AddCrossPromotionCnt() {
  int count = GetCrossPromotionCnt() + 1;
  SaveCroPromotionCnt(count);
  SaveLastRewardTime();
  CrossPromotionCnt = count;
  if (count >= 1 && count <= kRewardsPerDay)
    GameSaveFile::Data().gemCount += CrossPromotion::RewardFor(CurrentPromotionTable, count - 1);
}

// ---- CrossPromotionButton --------------------------------------------------------------

void CrossPromotionButton::ReadFields(FieldReader& r) {
  r.Field("root", root);
  r.Field("iconImage", iconImage);
  r.Field("gifPlayer", gifPlayer);
  r.Field("button", button);
  r.Field("giftObject", giftObject);
}
void CrossPromotionButton::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const CrossPromotionButton&>(other);
  root = o.root, iconImage = o.iconImage, gifPlayer = o.gifPlayer, button = o.button, giftObject = o.giftObject;
}

void CrossPromotionButton::Awake() {
  if (GameObject* r = root.get()) r->SetActive(false);
  // A watch, not a routine: the title panel is switched off during start-up, which would end a routine.
  WatchEveryFixedStep(
      this, [] { return GameController::LoadedApp; },
      [this](const bool& loaded) {
        // The watch can report more than once; wiring again would double the click handler and the
        // subscriptions.
        if (loaded && !wired_) Wire();
      });
}

void CrossPromotionButton::Wire() {
  wired_ = true;
  // Set before the game state subscription below, because Refresh takes its row from this
  // controller and hides the badge without one.
  controller_ = CrossPromotionController::Instance();
  if (Button* b = button.get()) b->onClick.Add(this, [] {
    LogController::click_CrossPromo();
    CrossPromotionPresenter::Open();
  });
  if (CrossPromotionController* c = controller_.get())
    c->CrossPromotionCnt.Subscribe(this, [this](const int& n) {
      // A count of -1 leaves the gift as it is; any other value hides it.
      if (n != -1)
        if (GameObject* g = giftObject.get()) g->SetActive(false);
    });
  if (GameController* gc = FindGameController())
    gc->gameState.Subscribe(this, [this](const GameState& s) {
      // Shown before Refresh, which may hide it again when there is no row or the icon has not
      // arrived.
      if (GameObject* r = root.get()) r->SetActive(s == GameState::Title);
      if (s == GameState::Title) Refresh();
    });
}

// Runs when a late icon lands, which may be in the middle of a run; then it does nothing, and the
// next entry to the title refreshes instead. On the title it must switch the root back on, since
// the wait had hidden it.
void CrossPromotionButton::RefreshOnTitle() {
  GameController* gc = FindGameController();
  if (!gc || gc->gameState.Value() != GameState::Title) return;
  if (GameObject* r = root.get()) r->SetActive(true);
  Refresh();
}

// Picks a new row on each call, so every return to the title may show another promotion.
void CrossPromotionButton::Refresh() {
  CrossPromotionController* c = controller_.get();
  const CrossPromotionTable* row = c ? c->GetRandomPromotionInfo() : nullptr;
  if (!row) {
    if (GameObject* r = root.get()) r->SetActive(false);
    return;
  }
  if (ShowIcon(gifPlayer.get(), iconImage.get(), *row)) {
    HideUntilStreamed(this, root.get(), iconWaiting_, &CrossPromotionButton::RefreshOnTitle);
    return;
  }
  if (!c->IsCrossPromotionAble())
    if (GameObject* g = giftObject.get()) g->SetActive(false);
}

// ---- CrossPromotion2Presenter ----------------------------------------------------------

void CrossPromotion2Presenter::ReadFields(FieldReader& r) {
  r.Field("root", root);
  r.Field("gifPlayer", gifPlayer);
  r.Field("button", button);
  r.Field("rewardAmountText", rewardAmountText);
  r.Field("giftObject", giftObject);
}
void CrossPromotion2Presenter::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const CrossPromotion2Presenter&>(other);
  root = o.root, gifPlayer = o.gifPlayer, button = o.button, rewardAmountText = o.rewardAmountText;
  giftObject = o.giftObject, currentTID = o.currentTID;
}

void CrossPromotion2Presenter::Awake() {
  if (GameObject* r = root.get()) r->SetActive(false);
  // A watch, not a routine: the title panel is switched off during start-up, which would end a routine.
  WatchEveryFixedStep(
      this, [] { return GameController::LoadedApp; },
      [this](const bool& loaded) {
        if (loaded && !wired_) Wire();
      });
}

// Disabling ends the routine, so each enable starts it afresh. Before wiring it is left to Wire,
// which starts it if the object is already active.
void CrossPromotion2Presenter::OnEnable() {
  if (wired_) ticker_ = StartCoroutine(EverySecond());
}

void CrossPromotion2Presenter::Wire() {
  wired_ = true;
  if (GameController* gc = FindGameController())
    gc->gameState.Subscribe(this, [this](const GameState& s) {
      // Leaving the title only hides the badge; the row is picked anew on the next entry.
      if (s != GameState::Title) {
        if (GameObject* r = root.get()) r->SetActive(false);
        return;
      }
      if (GameObject* r = root.get()) r->SetActive(true);
      currentTID = RandomCrossPromotion();
      UpdateCrossPromotion();
    });
  // These two watches redraw the gift and amount whenever the saved reward time or day changes,
  // whichever code changed it.
  WatchEveryFixedStep(
      this, [] { return GameSaveFile::Data().crossPromotionRewardUtcTicks; },
      [this](const int64_t&) { UpdateCrossPromotion(); });
  WatchEveryFixedStep(
      this, [] { return GameSaveFile::Data().crossPromotionDateTicks; }, [this](const int64_t&) { UpdateCrossPromotion(); });
  if (Button* b = button.get()) b->onClick.Add(this, [this] { Press(); });
  if (gameObject()->activeInHierarchy()) ticker_ = StartCoroutine(EverySecond());
}

// Drives what changes by time alone: the day's turn and the end of the hour's wait. The day shown
// is local to the routine, so a restart begins from the current day.
Routine CrossPromotion2Presenter::EverySecond() {
  int64_t shownDay = CrossPromotionTime::TodayTicks();
  while (true) {
    co_await WaitSeconds(1);
    GameSaveFile& d = GameSaveFile::Data();
    int64_t now = CrossPromotionTime::UtcNowTicks();
    // A new day brings the gift back even while the title stays open.
    if (int64_t today = CrossPromotionTime::TodayTicks(); today != shownDay) {
      shownDay = today;
      UpdateCrossPromotion();
    }
    // A clock set back would stretch the wait past the hour: it never waits longer than that from now.
    if (d.crossPromotionRewardUtcTicks > now + CrossPromotionTime::kTicksPerHour)
      d.crossPromotionRewardUtcTicks = now + CrossPromotionTime::kTicksPerHour;
    // Zero means no wait is running. Without the first test, a finished wait would match again and
    // write the save file every second.
    if (d.crossPromotionRewardUtcTicks > 0 && now >= d.crossPromotionRewardUtcTicks) {
      d.crossPromotionRewardUtcTicks = 0;
      GameSaveFile::Save();
      UpdateCrossPromotion();
    }
  }
}

// The -1 for an empty table is what UpdateCrossPromotion then fails to look up, which hides the
// badge.
int CrossPromotion2Presenter::RandomCrossPromotion() const {
  const CrossPromotionTable* row = CrossPromotion::RandomRow();
  return row ? row->TID : -1;
}

// The stored count belongs to the stored day, so an earlier day reads as 0 without the save being
// changed; the next reward writes the new day and count.
int CrossPromotion2Presenter::GetRewardedCount() const {
  const GameSaveFile& d = GameSaveFile::Data();
  int64_t today = CrossPromotionTime::TodayTicks();
  if (d.crossPromotionDateTicks <= 0) return 0;
  // A stored day later than today means the clock went back: that day's count still holds.
  if (d.crossPromotionDateTicks != today && d.crossPromotionDateTicks < today) return 0;
  return d.crossPromotionRewardCount;
}

// Pays only when the hour's wait is over, the stored day is not ahead of today and a tier is left.
// With one reward taken today and the wait over, the count 1 gives Reward_StarCoin2; an unknown
// row gives 0.
int CrossPromotion2Presenter::GetRewardAmount() const {
  int c = GetRewardedCount();
  const GameSaveFile& d = GameSaveFile::Data();
  // The hour holds across midnight too, when the day's count has gone back to 0.
  if (CrossPromotionTime::UtcNowTicks() < d.crossPromotionRewardUtcTicks) return 0;
  if (d.crossPromotionDateTicks > CrossPromotionTime::TodayTicks()) return 0;
  return CrossPromotion::RewardFor(CrossPromotionTable::Get(currentTID), c);
}

void CrossPromotion2Presenter::UpdateCrossPromotion() {
  GameObject* r = root.get();
  if (!CrossPromotionTable::Get(currentTID)) {
    if (r) r->SetActive(false);
    return;
  }
  // Only the title shows the badge; a watch that fires during a run must not bring it up.
  GameController* gc = FindGameController();
  // Without a game controller the badge counts as being on the title.
  if (r && (!gc || gc->gameState.Value() == GameState::Title)) r->SetActive(true);
  if (CrossPromotion::IsIPhone()) {
    // The iPhone pays no reward, as RewardCrossPromotion also has it, so no gift is promised
    // there.
    if (GameObject* g = giftObject.get()) g->SetActive(false);
  } else {
    int amount = GetRewardAmount();
    if (GameObject* g = giftObject.get()) g->SetActive(amount > 0);
    if (Text* t = rewardAmountText.get()) t->SetText(Extension::ToNumberString(amount));
  }
  // Comes after the root was switched on above, so a missing icon has the last word and hides it.
  // When the icon lands, this whole method runs again and checks the title anew.
  if (GifPlayer* gif = gifPlayer.get(); gif && ShowIcon(gif, nullptr, *CrossPromotionTable::Get(currentTID)))
    HideUntilStreamed(this, r, iconWaiting_, &CrossPromotion2Presenter::UpdateCrossPromotion);
}

void CrossPromotion2Presenter::RewardCrossPromotion() {
  if (CrossPromotion::IsIPhone()) return;
  // Read before any field below changes: the amount depends on the stored day, count and wait
  // time, and would be 0 once the new wait is set.
  int amount = GetRewardAmount();
  if (amount <= 0) return;
  GameSaveFile& d = GameSaveFile::Data();
  int64_t today = CrossPromotionTime::TodayTicks();
  // A first reward or an earlier stored day starts at 1; a second reward on the same day turns 1
  // into 2. A later stored day does not get here, as its amount is 0.
  d.crossPromotionRewardCount = (d.crossPromotionDateTicks <= 0 || d.crossPromotionDateTicks != today)
                                    ? 1
                                    : d.crossPromotionRewardCount + 1;
  d.crossPromotionDateTicks = today;
  d.crossPromotionRewardUtcTicks = CrossPromotionTime::UtcNowTicks() + CrossPromotionTime::kTicksPerHour;
  d.gemCount += amount;
  // Coins, count and wait go into one save, before the popup opens.
  GameSaveFile::Save();
  if (GamePopup* p = GamePopup::Popup_OneButton()) p->SetText(GameLanguage::GetText("Reward_Desc"))->Open(0);
}

// The reward is paid while currentTID still names the pressed row; picking the next one first
// would pay that row's amount instead. The redraw then shows the new promotion with the gift state
// after the reward.
void CrossPromotion2Presenter::Press() {
  const CrossPromotionTable* row = CrossPromotionTable::Get(currentTID);
  if (!row) return;
  CrossPromotion::OpenStorePage(*row);
  RewardCrossPromotion();
  currentTID = RandomCrossPromotion();
  UpdateCrossPromotion();
  LogController::click_CrossPromo();
}

}  // namespace sg
