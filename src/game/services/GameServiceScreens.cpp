/*
 * Draws the game service's own achievement and leaderboard sheets and the banner for unlocks and
 * sign-ins. Sheets and banner are instantiated from prefabs under one shared overlay, and three
 * static slots remember the overlay, the current sheet and the banner. A sheet finds its parts in
 * Awake, asks the backend for data in Start and rebuilds its rows in Fill, which runs again when
 * the answer arrives or the language changes. The banner queues messages and plays them one after
 * another. Both move by their own timers in unscaled time.
 */
#include "game/services/GameServiceScreens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/localization/GameLanguage.h"
#include "game/services/AchievementController.h"
#include "game/services/GameServiceCommon.h"
#include "game/services/GameServiceManager.h"
#include "game/game_flow/GameController.h"
#include "game/ui/ButtonEscape.h"
#include "game/ui/ScreenUtil.h"
#include "game/util/BuildConfig.h"
#include "game/util/Extension.h"

namespace sg {

SG_REGISTER_COMPONENT(GameServiceScreen);
SG_REGISTER_COMPONENT(GameServiceBanner);

namespace {

// Reads the number as red, green, blue, alpha from the high byte down. 0x3DD68CFF gives 61, 214,
// 140 and 255, so about 0.24, 0.84, 0.55 and 1.
constexpr Color Hex(uint32_t rgba) {
  return {((rgba >> 24) & 255) / 255.0f, ((rgba >> 16) & 255) / 255.0f, ((rgba >> 8) & 255) / 255.0f,
          (rgba & 255) / 255.0f};
}

// Length of the sheet's slide, both in and out. Close restarts the timer so that the same length
// serves again.
constexpr float kSlideSeconds = 0.28f;
constexpr float kRowGap = 16;
constexpr int kBoardRows = 20;
constexpr Color kAccent = Hex(0x3DD68CFF);
constexpr Color kLocked = Hex(0x3A4959FF);
constexpr Color kRow = Hex(0x273544FF);
constexpr Color kRowMe = Hex(0x245A45FF);
constexpr Color kGold = Hex(0xF5C542FF);
constexpr Color kSilver = Hex(0xC9D3DDFF);
constexpr Color kBronze = Hex(0xD9915AFF);

// The slots hold Refs rather than raw pointers: get() gives null once the object is destroyed, and
// the functions below then treat it as not there and can make a new one.
Ref<GameObject>& OverlaySlot() {
  static Ref<GameObject> overlay;
  return overlay;
}
Ref<GameServiceScreen>& ScreenSlot() {
  static Ref<GameServiceScreen> screen;
  return screen;
}
Ref<GameServiceBanner>& BannerSlot() {
  static Ref<GameServiceBanner> banner;
  return banner;
}

// The service's canvas, under its host so that it survives scene loads.
GameObject* Overlay() {
  if (GameObject* o = OverlaySlot().get()) return o;
  GameServiceBehaviour* host = GameServiceCommon::Host();
  if (!host) return nullptr;
  std::string error;
  auto prefab = Resources::Load<Prefab>(GameServiceScreens::kOverlayPath, &error);
  if (!prefab) {
    Log::Error(std::string("GameServiceScreens: ") + GameServiceScreens::kOverlayPath + " " + error);
    return nullptr;
  }
  GameObject* o = Instantiate(prefab, host->transform());
  OverlaySlot() = o;
  return o;
}

// Null when there is no host or a prefab does not load, so callers have to check. A failed load is
// logged with its path, and nothing is cached, so the next call tries again.
GameObject* Create(const char* path) {
  GameObject* overlay = Overlay();
  if (!overlay) return nullptr;
  std::string error;
  auto prefab = Resources::Load<Prefab>(path, &error);
  if (!prefab) {
    Log::Error(std::string("GameServiceScreens: ") + path + " " + error);
    return nullptr;
  }
  return Instantiate(prefab, overlay->transform());
}

// Null when the root, the path or the component is missing. Callers wrap it in an if, so a prefab
// without some optional part still works.
template <class T>
T* At(GameObject* root, std::string_view path) {
  if (!root) return nullptr;
  Transform* t = root->transform()->Find(path);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

void SetLabel(GameObject* root, std::string_view path, const std::string& value) {
  if (Text* t = At<Text>(root, path)) t->SetText(value);
}

std::string DateText(int64_t unixMs) {
  // Milliseconds to whole seconds, then the local calendar day: 86400000 becomes 86400, which is
  // 1970-01-02 in UTC. tm counts years from 1900 and months from 0, hence the two additions. If
  // localtime fails, the text stays empty.
  std::time_t secs = static_cast<std::time_t>(unixMs / 1000);
  char buf[32] = "";
  // Numbers only: the page's strftime is a few KB of script.
  if (const std::tm* t = std::localtime(&secs)) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t->tm_year + 1900, t->tm_mon + 1, t->tm_mday);
  }
  return buf;
}



// Right-to-left languages read the sheet from the right: the boxes at `paths` below
// `root` swap sides and their labels their alignment. Applying it twice undoes it.
void Mirror(GameObject* root, std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    Transform* t = root->transform()->Find(path);
    auto* rt = t ? dynamic_cast<RectTransform*>(t) : nullptr;
    if (!rt) continue;
    // Kept aside because the next line overwrites it. Anchors 0.1 to 0.4 become 0.6 to 0.9, which
    // keeps min below max; a pivot of 0 becomes 1 and an offset of 24 becomes -24.
    float minX = rt->anchorMin.x;
    rt->anchorMin.x = 1 - rt->anchorMax.x;
    rt->anchorMax.x = 1 - minX;
    rt->pivot.x = 1 - rt->pivot.x;
    rt->anchoredPosition.x = -rt->anchoredPosition.x;
    if (Text* label = t->gameObject()->GetComponent<Text>()) {
      int a = static_cast<int>(label->alignment());
      int column = a % 3;  // left, centre, right
      // Swaps the column within the same row of three: 3 (column 0) becomes 5, and 5 (column 2)
      // becomes 3. Centred text is left alone.
      if (column != 1) label->SetAlignment(static_cast<TextAnchor>(a - column + (2 - column)));
    }
  }
}

// Arabic is the one language handled as right-to-left; the mirroring of the sheet and the marks
// around dates and distances depend on this test.
bool RightToLeft() { return GameLanguage::language.Value() == ELanguage::Arabic; }

// An ISO date kept in its own order inside right-to-left text.
std::string DateForText(const std::string& date) { return RightToLeft() ? "\u200E" + date + "\u200E" : date; }

// Distances read as in the run's own display: the number and " m" (kept in that order
// inside right-to-left text).
std::string Meters(int64_t value) {
  return DateForText(Extension::ToNumberString(static_cast<long long>(value)) + " m");
}

float EaseOut(float x) {
  // The clamp lets callers pass a time beyond the end and still get 1. The curve starts fast and
  // settles: 0.5 gives 0.875.
  x = std::clamp(x, 0.0f, 1.0f);
  return 1 - (1 - x) * (1 - x) * (1 - x);
}

}  // namespace

// ---- opening ----------------------------------------------------------------------------------

std::string GameServiceScreens::DefaultBoardId() {
  return BuildConfig::GetString(GameServiceManager::IsServiceIOS() ? "leaderboard.ios" : "leaderboard.android", "");
}

GameServiceScreen* GameServiceScreens::OpenScreen() {
  // A sheet that is sliding away still fills the slot but no longer counts as open.
  GameServiceScreen* s = ScreenSlot().get();
  return s && !s->closing() ? s : nullptr;
}

namespace {
void Open(const char* path, const std::string& boardId) {
  // One at a time, as the platform does: a second request replaces the first.
  if (GameServiceScreen* old = ScreenSlot().get()) DestroyImmediate(old->gameObject());
  GameObject* go = Create(path);
  // The previous sheet is already gone at this point, so a failed creation leaves no sheet at all.
  if (!go) return;
  GameServiceScreen* screen = go->GetComponent<GameServiceScreen>();
  if (!screen) {
    Log::Error(std::string("GameServiceScreens: ") + path + " has no GameServiceScreen");
    DestroyImmediate(go);
    return;
  }
  // Start passes boardId to LoadScores, so it has to be in place before Start runs. It replaces
  // whatever value the prefab carried.
  screen->boardId = boardId;
  ScreenSlot() = screen;
  // The banner stays above the sheets.
  if (GameServiceBanner* banner = BannerSlot().get()) banner->transform()->SetAsLastSibling();
}
}  // namespace

// No board is needed: the prefab's kind field decides which list the sheet loads.
void GameServiceScreens::ShowAchievementsUI() { Open(kAchievementsPath, ""); }

void GameServiceScreens::ShowLeaderboardUI(const std::string& boardId) {
  // An empty id opens the board from the build settings, since this sheet shows one board at a
  // time.
  Open(kLeaderboardPath, boardId.empty() ? DefaultBoardId() : boardId);
}

namespace {
GameServiceBanner* Banner() {
  if (GameServiceBanner* b = BannerSlot().get()) return b;
  GameObject* go = Create(GameServiceScreens::kBannerPath);
  GameServiceBanner* b = go ? go->GetComponent<GameServiceBanner>() : nullptr;
  // Null is stored too when creation failed, so the next message tries again.
  BannerSlot() = b;
  return b;
}
}  // namespace

void GameServiceScreens::ShowUnlockBanner(const std::string& achievementId) {
  // The raw id stands in as the name when no entry of the table matches it.
  std::string name = achievementId;
  for (const AchievementController::Entry& e : AchievementController::Table())
    if (AchievementController::Id(e.name) == achievementId) name = GameLanguage::GetText(AchievementController::NameKey(e.name));
  if (GameServiceBanner* b = Banner()) b->Enqueue({GameLanguage::GetText("GameService_Achievement_Unlocked"), name, true});
}

void GameServiceScreens::WatchSignIn(platform::GameServiceBackend* social) {
  // Both statics carry over from the previous call, so a welcome is queued on the change to signed
  // in and not on each call. Results of false, true, true, false, true queue two welcomes.
  static platform::GameServiceBackend* watched = nullptr;
  static bool signedIn = false;
  bool now = social && social->IsAuthenticated();
  if (social != watched) {
    watched = social;
    // Another backend starts as signed out, so one that is already authenticated still gets its
    // welcome. The old pointer is compared but never dereferenced, so it may belong to a destroyed
    // backend.
    signedIn = false;
  }
  if (now && !signedIn) {
    if (GameServiceBanner* b = Banner())
      b->Enqueue({GameLanguage::GetText("GameService_Welcome"), social->PlayerName(), false});
  }
  signedIn = now;
}

// ---- the screens ------------------------------------------------------------------------------

void GameServiceScreen::ReadFields(FieldReader& r) {
  // The exact text "Leaderboard" selects the leaderboard; any other value gives the achievements.
  r.Field("kind", kind);
  r.Field("boardId", boardId);
}

void GameServiceScreen::Awake() {
  GameObject* root = gameObject();
  if (Transform* s = root->transform()->Find("Safe/Sheet")) sheet_ = dynamic_cast<RectTransform*>(s);
  if (Transform* c = root->transform()->Find("Safe/Sheet/List/Content")) {
    content_ = dynamic_cast<RectTransform*>(c);
    // The model for the rows: AddRow copies it and activates the copy, so the model itself can
    // stay hidden.
    if (Transform* row = c->Find("Row")) template_ = row->gameObject();
  }
  subtitle_ = At<Text>(root, "Safe/Sheet/Subtitle");
  status_ = At<Text>(root, "Safe/Sheet/Status");
  if (Button* close = At<Button>(root, "Safe/Sheet/CloseButton")) close->onClick.Add(this, [this] { Close(); });
  if (RectTransform* sheet = sheet_.get()) {
    Rect r = sheet->rect();
    // A rect without height leaves sheetHeight_ as it was, since a slide distance of zero would
    // make the sheet appear in place. The sheet starts one height below its resting position,
    // where the first step of Update also puts it.
    if (r.height > 0) sheetHeight_ = r.height;
    sheet->anchoredPosition.y = -sheetHeight_;
  }
}

void GameServiceScreen::Start() {
  if (Text* s = status_.get()) s->SetText(GameLanguage::GetText("UI_Loading"));
  platform::GameServiceBackend* social = GameServiceCommon::Social();
  // Without a platform there is nothing to wait for, so the sheet goes straight to the failure
  // text.
  if (!social) {
    state_ = State::Failed;
    Fill();
    return;
  }
  playerName_ = social->PlayerName();
  // The callbacks capture this Ref and not `this`, because the player can close the sheet before
  // the backend answers.
  Ref<GameServiceScreen> self(this);
  if (kind == "Leaderboard") {
    social->LoadScores(boardId, kBoardRows,
                       [self](platform::ServiceStatus status, std::vector<platform::LeaderboardRow> rows) {
                         GameServiceScreen* s = self.get();
                         if (!s) return;  // closed meanwhile
                         s->scores_ = std::move(rows);
                         s->state_ = status == platform::ServiceStatus::Success ? State::Shown : State::Failed;
                         if (status != platform::ServiceStatus::Success)
                           Log::Warning(std::string("GameServiceScreens: the leaderboard did not load: ") +
                                        platform::ServiceStatusName(status));
                         s->Fill();
                       });
  } else {
    social->LoadAchievements([self](platform::ServiceStatus status, std::vector<platform::AchievementState> list) {
      GameServiceScreen* s = self.get();
      if (!s) return;
      s->achievements_ = std::move(list);
      s->state_ = status == platform::ServiceStatus::Success ? State::Shown : State::Failed;
      if (status != platform::ServiceStatus::Success)
        Log::Warning(std::string("GameServiceScreens: the achievements did not load: ") +
                     platform::ServiceStatusName(status));
      s->Fill();
    });
  }
  // Shows the loading text if the answer is still outstanding. If the backend answered within the
  // call, this rebuilds the same content, which is harmless because Fill clears the old rows
  // first.
  Fill();
}

void GameServiceScreen::Close() {
  // A second press during the slide would otherwise reset the timer and start the slide over.
  if (closing_) return;
  closing_ = true;
  t_ = 0;
  // The back button has done its work; while it slides away the screen lets presses through
  // to the game, as a dismissed sheet does.
  if (ButtonEscape* esc = At<ButtonEscape>(gameObject(), "Safe/Sheet/CloseButton")) esc->SetEnabled(false);
  std::vector<Graphic*> graphics;
  gameObject()->GetComponentsInChildren(graphics, true);
  for (Graphic* g : graphics) g->raycastTarget = false;
}

void GameServiceScreen::Update() {
  int language = static_cast<int>(GameLanguage::language.Value());
  // While loading there are no rows to translate, and the Fill that follows the answer uses the
  // language of that moment.
  if (language != shownLanguage_ && state_ != State::Loading) Fill();
  t_ += Time::unscaledDeltaTime();
  float k = EaseOut(t_ / kSlideSeconds);
  // Opening runs from -sheetHeight_ to 0 and closing runs back. With a height of 1000, halfway
  // through the time (k = 0.875), an opening sheet is at -125 and a closing one at -875.
  if (RectTransform* sheet = sheet_.get()) sheet->anchoredPosition.y = -sheetHeight_ * (closing_ ? k : 1 - k);
  // The object has to live until the slide has ended, because its own Update moves the sheet.
  if (closing_ && t_ >= kSlideSeconds) Destroy(gameObject());
}

void GameServiceScreen::ClearRows() {
  // Destroyed at once rather than later, so old rows do not share the list with the new ones Fill
  // adds in the same call. rows_ and views_ are emptied together.
  for (Ref<GameObject>& r : rows_)
    if (GameObject* go = r.get()) DestroyImmediate(go);
  rows_.clear();
  views_.clear();
}

GameObject* GameServiceScreen::AddRow(int index, float height) {
  GameObject* tpl = template_.get();
  RectTransform* content = content_.get();
  if (!tpl || !content) return nullptr;
  GameObject* row = Instantiate(tpl, content);
  if (!row) return nullptr;
  // Fill mirrors the sheet's fixed parts but not the row template, so each copy starts
  // left-to-right and is turned exactly once here.
  if (mirrored_) Mirror(row, {"IconBack", "Name", "State", "Description", "Medal", "You", "Score"});
  row->SetActive(true);
  // Rows hang down from the top of the content: index 2 with a height of 164 lands at -2 * (164 +
  // 16) = -360.
  if (auto* rt = dynamic_cast<RectTransform*>(row->transform())) rt->anchoredPosition = {0, -index * (height + kRowGap)};
  rows_.push_back(row);
  return row;
}

void GameServiceScreen::Fill() {
  // Recorded first, so that Update sees the language as handled and does not refill on each frame.
  shownLanguage_ = static_cast<int>(GameLanguage::language.Value());
  ClearRows();
  // Mirror toggles, so it may run only when the direction really changes. mirrored_ remembers
  // which way the sheet lies now, and AddRow reads it too.
  if (RightToLeft() != mirrored_) {
    mirrored_ = !mirrored_;
    Mirror(gameObject(), {"Safe/Sheet/Title", "Safe/Sheet/Subtitle", "Safe/Sheet/CloseButton",
                          "Safe/Sheet/Columns/Rank", "Safe/Sheet/Columns/Player", "Safe/Sheet/Columns/Distance"});
  }
  if (Text* s = status_.get()) {
    s->SetText(state_ == State::Loading  ? GameLanguage::GetText("UI_Loading")
               : state_ == State::Failed ? GameLanguage::GetText("GameService_Load_Fail")
                                         : std::string());
  }
  // Rows are drawn for loaded data alone. While loading or after a failure the subtitle carries
  // just the player's name.
  if (state_ != State::Shown) {
    if (Text* t = subtitle_.get()) t->SetText(playerName_);
    return;
  }
  if (kind == "Leaderboard")
    FillLeaderboard();
  else
    FillAchievements();
}

void GameServiceScreen::FillAchievements() {
  // The game's table sets the order and number of rows; the service's list is used only to look up
  // each state. An achievement the service did not report therefore appears as locked.
  const auto& table = AchievementController::Table();
  int unlocked = 0;
  float height = 164;
  if (GameObject* tpl = template_.get())
    if (auto* rt = dynamic_cast<RectTransform*>(tpl->transform())) height = rt->sizeDelta.y;
  for (size_t i = 0; i < table.size(); ++i) {
    const std::string id = AchievementController::Id(table[i].name);
    const platform::AchievementState* st = nullptr;
    // There is no early exit, so if an id occurs twice the last entry counts. The pointer stays
    // valid because achievements_ does not change during the loop.
    for (const auto& a : achievements_)
      if (a.id == id) st = &a;
    bool done = st && st->unlocked;
    unlocked += done ? 1 : 0;
    RowView view;
    view.name = GameLanguage::GetText(AchievementController::NameKey(table[i].name));
    // st is read only when done is true, which already implies that it is not null.
    view.detail = done ? GameLanguage::GetTextFormat("GameService_Unlocked_At", DateForText(DateText(st->unlockedUnixMs)))
                       : GameLanguage::GetText("GameService_Locked");
    view.highlighted = done;
    GameObject* row = AddRow(static_cast<int>(i), height);
    if (!row) continue;
    SetLabel(row, "Name", view.name);
    SetLabel(row, "Description", GameLanguage::GetText(AchievementController::DescriptionKey(table[i].name)));
    SetLabel(row, "State", view.detail);
    if (Text* t = At<Text>(row, "State")) t->SetColor(done ? kAccent : Hex(0x9DB1C6FF));
    if (Image* back = At<Image>(row, "IconBack")) back->color = done ? kAccent : kLocked;
    if (Image* icon = At<Image>(row, "IconBack/Icon")) {
      icon->SetSprite(done ? "Textures/GameService/Trophy" : "Textures/GameService/Lock");
      icon->color = done ? Hex(0x0E2A1EFF) : Hex(0x9DB1C6FF);
    }
    views_.push_back(view);
  }
  // The content's height sets how far the list extends: 10 rows of 164 need 10 * (164 + 16) =
  // 1800, including a gap after the last one.
  if (RectTransform* c = content_.get()) c->sizeDelta.y = table.size() * (height + kRowGap);
  if (Text* t = subtitle_.get())
    t->SetText(GameLanguage::GetTextFormat("GameService_Unlocked_Count", unlocked, static_cast<int>(table.size())) +
               "  ·  " + playerName_);
}

void GameServiceScreen::FillLeaderboard() {
  float height = 132;
  if (GameObject* tpl = template_.get())
    if (auto* rt = dynamic_cast<RectTransform*>(tpl->transform())) height = rt->sizeDelta.y;
  const platform::LeaderboardRow* mine = nullptr;
  for (size_t i = 0; i < scores_.size(); ++i) {
    const platform::LeaderboardRow& r = scores_[i];
    // Points into scores_, which stays unchanged until the subtitle is written at the end.
    if (r.isPlayer) mine = &r;
    RowView view;
    view.name = r.name;
    view.detail = Meters(r.score);
    view.highlighted = r.isPlayer;
    GameObject* row = AddRow(static_cast<int>(i), height);
    if (!row) continue;
    SetLabel(row, "Medal/Rank", std::to_string(r.rank));
    SetLabel(row, "Name", view.name);
    SetLabel(row, "Score", view.detail);
    if (Image* bg = row->GetComponent<Image>()) bg->color = r.isPlayer ? kRowMe : kRow;
    // The rank picks the colour, not the position in the list, so two rows sharing rank 1 would
    // both be gold.
    if (Image* medal = At<Image>(row, "Medal"))
      medal->color = r.rank == 1 ? kGold : r.rank == 2 ? kSilver : r.rank == 3 ? kBronze : kLocked;
    if (Text* rank = At<Text>(row, "Medal/Rank"))
      rank->SetColor(r.rank <= 3 ? Hex(0x3A2A00FF) : Hex(0xF2F6FAFF));
    if (Transform* you = row->transform()->Find("You")) you->gameObject()->SetActive(r.isPlayer);
    views_.push_back(view);
  }
  if (RectTransform* c = content_.get()) c->sizeDelta.y = scores_.size() * (height + kRowGap);
  if (Text* t = subtitle_.get()) {
    if (mine)
      t->SetText(GameLanguage::GetTextFormat("GameService_Your_Rank", mine->rank, Meters(mine->score)));
    else
      t->SetText(GameLanguage::GetText("GameService_No_Score"));
  }
  // Fill has just blanked the status for loaded data; an empty board puts a message there instead
  // of leaving a bare sheet.
  if (Text* s = status_.get())
    if (scores_.empty()) s->SetText(GameLanguage::GetText("GameService_No_Score"));
}

// ---- the banner -------------------------------------------------------------------------------

namespace {
// One message takes 0.3 + 2.8 + 0.3 = 3.4 seconds. Update measures all three phases from the same
// t_.
constexpr float kBannerIn = 0.3f, kBannerHold = 2.8f, kBannerOut = 0.3f;
}

GameServiceBanner::Place GameServiceBanner::PlaceOf(const RectTransform& rt) {
  return {rt.anchorMin, rt.anchorMax, rt.pivot, rt.sizeDelta, rt.anchoredPosition};
}

void GameServiceBanner::Apply(const Place& p) {
  RectTransform* b = body_.get();
  if (!b) return;
  b->anchorMin = p.anchorMin;
  b->anchorMax = p.anchorMax;
  b->pivot = p.pivot;
  b->sizeDelta = p.sizeDelta;
  b->anchoredPosition = p.anchoredPosition;
}

// Once, from Awake or from the first message, whichever comes first: a banner made
// while its canvas is not yet awake takes its first message before its own Awake.
void GameServiceBanner::Wire() {
  // The guard protects top_: a second pass would record the hidden position set below as the
  // banner's resting place.
  if (wired_) return;
  wired_ = true;
  if (Transform* b = gameObject()->transform()->Find("Safe/Body")) body_ = dynamic_cast<RectTransform*>(b);
  if (RectTransform* b = body_.get()) {
    // The prefab's own layout has to be saved before the body is moved out of view.
    top_ = PlaceOf(*b);
    b->anchoredPosition.y = 260;
  }
  if (auto* spot = dynamic_cast<RectTransform*>(gameObject()->transform()->Find("Safe/TitleSpot"))) {
    // The title spot is optional. Only its layout is taken; the body itself moves there, and
    // without the spot the banner uses the top edge throughout.
    title_ = PlaceOf(*spot);
    hasTitlePlace_ = true;
  }
}

void GameServiceBanner::Awake() { Wire(); }

void GameServiceBanner::Enqueue(Message m) {
  ++received_;
  queue_.push_back(std::move(m));
  // While a message is showing the new one just waits; Update calls Begin when the current one has
  // run out.
  if (!showing_) Begin();
}

void GameServiceBanner::Begin() {
  Wire();
  // With nothing left the banner goes idle. The finished message has already moved the body out of
  // view.
  if (queue_.empty()) {
    showing_ = false;
    return;
  }
  current_ = std::move(queue_.front());
  queue_.pop_front();
  showing_ = true;
  t_ = 0;
  // The title's place while the title shows with no sheet over it; the top edge elsewhere.
  GameController* gc = screen::Controller();
  // Decided once per message, so the place does not change midway. A sheet that is already sliding
  // away does not count as covering the title.
  onTitle_ = hasTitlePlace_ && gc && gc->gameState.Value() == GameState::Title && !GameServiceScreens::OpenScreen();
  // Restores the whole layout first, because a title message moves x and a top-edge message moves
  // y, and the next message may use the other place.
  Apply(onTitle_ ? title_ : top_);
  if (RectTransform* b = body_.get()) {
    if (onTitle_) {
      // The width of the safe area takes it from its place to past the left edge.
      Rect parent;
      UiAffine map;
      if (auto* p = dynamic_cast<RectTransform*>(b->parent())) p->ComputeFromParents(parent, map);
      // At least 1200 even when the parent is narrower or its size could not be found: a width of
      // 1080 gives 1200, one of 2000 stays 2000.
      slide_ = std::max(parent.width, 1200.0f);
      b->anchoredPosition.x = title_.anchoredPosition.x - slide_;
    } else {
      b->anchoredPosition.y = 260;
    }
  }
  GameObject* root = gameObject();
  SetLabel(root, "Safe/Body/Caption", current_.caption);
  SetLabel(root, "Safe/Body/Name", current_.name);
  if (Image* back = At<Image>(root, "Safe/Body/IconBack")) back->color = current_.achievement ? kGold : kAccent;
  if (Image* icon = At<Image>(root, "Safe/Body/IconBack/Icon")) {
    icon->SetSprite(current_.achievement ? "Textures/GameService/Trophy" : "Textures/GameService/Person");
    icon->color = current_.achievement ? Hex(0x5A3B00FF) : Hex(0x0E2A1EFF);
  }
}

void GameServiceBanner::Update() {
  if (!showing_) return;
  t_ += Time::unscaledDeltaTime();
  if (onTitle_) {
    // The title gave way (a run, the shop): the banner leaves at once rather than sit over it.
    GameController* gc = screen::Controller();
    // Jumps to 3.1 seconds, the start of the way out. The time check keeps a banner that is
    // already leaving from being set back there on each frame.
    if ((!gc || gc->gameState.Value() != GameState::Title) && t_ < kBannerIn + kBannerHold) t_ = kBannerIn + kBannerHold;
    // The share of slide_ by which the body is off to the left: 1 is out of view, 0 is in place.
    float away;
    if (t_ < kBannerIn)
      away = 1 - EaseOut(t_ / kBannerIn);
    else if (t_ < kBannerIn + kBannerHold)
      away = 0;
    else
      away = EaseOut((t_ - kBannerIn - kBannerHold) / kBannerOut);
    if (RectTransform* b = body_.get()) b->anchoredPosition.x = title_.anchoredPosition.x - slide_ * away;
    if (t_ >= kBannerIn + kBannerHold + kBannerOut) Begin();
    return;
  }
  // Moves between 260 (hidden) and -36 (resting), so 296 is their distance and all three numbers
  // must change together. Halfway in, at 0.15 seconds, y is 260 - 296 * 0.875 = 1.
  float y;
  if (t_ < kBannerIn)
    y = 260 - 296 * EaseOut(t_ / kBannerIn);
  else if (t_ < kBannerIn + kBannerHold)
    y = -36;
  else
    y = -36 + 296 * EaseOut((t_ - kBannerIn - kBannerHold) / kBannerOut);
  if (RectTransform* b = body_.get()) b->anchoredPosition.y = y;
  // Takes the next message or goes idle; Begin also resets t_ for the next one.
  if (t_ >= kBannerIn + kBannerHold + kBannerOut) Begin();
}

}  // namespace sg
