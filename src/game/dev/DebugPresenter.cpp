/*
 * Builds a debug panel by cloning two template widgets from the scene, and keeps an overlay of
 * live game values. Awake creates the entries and the watchers; Start looks up the game objects
 * the entries act on, so handlers fetch those references when pressed and check them for null.
 * Entries belong to named groups, and a navigation button only changes currentGroupId, which a
 * watcher turns into a ShowGroup call. Update listens for the gestures that toggle the panel, and
 * FixedUpdate refreshes the overlay while it is visible.
 */
#include "game/dev/DebugPresenter.h"

#include "game/services/GameServiceImpl.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/app/application.h"
#include "engine/app/prefs.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/data/DataTables.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/player/CameraController.h"
#include "game/player/PlayerController.h"
#include "game/services/AchievementController.h"
#include "game/services/AdsController.h"
#include "game/services/GameServiceManager.h"
#include "game/util/BuildConfig.h"
#include "game/util/Finder.h"
#include "game/util/Format.h"
#include "game/world/BlockController.h"
#include "game/world/ObjectScrollController.h"

namespace sg {

SG_REGISTER_COMPONENT(BuildTag);
SG_REGISTER_COMPONENT(DebugPresenter);

// Takes its whole game object with it on waking, so a search for a BuildTag has to cope with
// finding none.
void BuildTag::Awake() { DestroyImmediate(gameObject()); }

namespace {

// One row takes 120 + 18 = 138 units; ShowGroup derives both the row positions and the content
// height from these two values.
constexpr float kEntryHeight = 120, kEntryGap = 18;

// These flags live in PlayerPrefs, apart from the GameSaveFile data, so the reset entry has to
// zero them one by one.
const char* const kReviewKeys[] = {"store_review",
                                   "store_review_first_booster",
                                   "store_review_difficulty_15",
                                   "store_review_difficulty_25",
                                   "store_review_difficulty_33",
                                   "store_review_avatar_unlock_4",
                                   "store_review_avatar_unlock_8"};

void SetAds(bool on) {
  if (AdsController* ads = AdsController::Instance()) {
    ads->enableBanner = on;
    ads->enableInterstitial = on;
    ads->enableRewardBasedVideo = on;
  }
}

void FlipActive(const char* path) {
  // Flips the object's own flag, not its visibility: under an inactive parent the flag changes but
  // nothing appears.
  if (GameObject* go = Finder::Find(path)) go->SetActive(!go->activeSelf());
  else Log::Warning(std::string("debug panel: no ") + path);
}

void SetLabel(GameObject* entry, const std::string& text) {
  if (Text* t = entry->GetComponentInChildren<Text>(true)) t->SetText(text);
}

}  // namespace

void DebugPresenter::ReadFields(FieldReader& r) {
  r.Field("originalShader", originalShader);
  r.Field("replacementShader", replacementShader);
  r.Field("currentGroupId", currentGroupId);
}

// Has to cover the same fields as ReadFields; a field added there and forgotten here would be lost
// when a component is copied. The cast requires that other really is a DebugPresenter.
void DebugPresenter::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const DebugPresenter&>(other);
  originalShader = o.originalShader;
  replacementShader = o.replacementShader;
  currentGroupId = o.currentGroupId;
}

GameObject* DebugPresenter::panel() const { return panel_.get(); }
Text* DebugPresenter::overlay() const { return overlay_.get(); }

void DebugPresenter::FindTemplates() {
  if (templatesFound_) return;
  // Set before the search, so a missing template is looked up once and not again for each entry.
  // The templates themselves are hidden and serve only as sources for the copies.
  templatesFound_ = true;
  if (GameObject* b = Finder::Find(this, "debugpanel/panel/scroll view/viewport/content/button")) {
    buttonOriginal = b->GetComponent<Button>();
    b->SetActive(false);
  }
  if (GameObject* t = Finder::Find(this, "debugpanel/panel/scroll view/viewport/content/toggle")) {
    toggleOriginal = t->GetComponent<Toggle>();
    t->SetActive(false);
  }
}

GameObject* DebugPresenter::AddEntry(GameObject* original, const std::string& text, const std::string& groupId) {
  GameObject* copy = Instantiate(original, original->transform()->parent());
  if (!copy) return nullptr;
  copy->SetName(original->name() + text);
  SetLabel(copy, text);
  copy->transform()->SetAsLastSibling();
  copy->SetActive(true);
  // The order of these pushes is the order of the rows in ShowGroup, so moving a Create call moves
  // its entry on the panel.
  groups[groupId].push_back(copy);
  return copy;
}

Button* DebugPresenter::CreateButton(const std::string& text, std::function<void()> onClick, const std::string& groupId) {
  FindTemplates();
  Button* original = buttonOriginal.get();
  // Without a template no entry is made and the caller gets null, which is why callers that go on
  // to set up the result test it first.
  if (!original) return nullptr;
  GameObject* copy = AddEntry(original->gameObject(), text, groupId);
  Button* b = copy ? copy->GetComponent<Button>() : nullptr;
  if (b && onClick) b->onClick.Add(this, std::move(onClick));
  return b;
}

Toggle* DebugPresenter::CreateToggle(const std::string& text, std::function<void(bool)> onValueChanged,
                                     const std::string& groupId) {
  FindTemplates();
  Toggle* original = toggleOriginal.get();
  if (!original) return nullptr;
  GameObject* copy = AddEntry(original->gameObject(), text, groupId);
  Toggle* t = copy ? copy->GetComponent<Toggle>() : nullptr;
  if (t)
    if (Transform* check = copy->transform()->Find("Box/Check")) t->graphic = check->gameObject()->GetComponent<Graphic>();
  if (t && onValueChanged) t->onValueChanged.Add(this, std::move(onValueChanged));
  return t;
}

// Matches the label exactly and returns the first hit. The group is needed because the button back
// to the main page carries the same label in several groups. Entries that have since been
// destroyed are skipped.
GameObject* DebugPresenter::Entry(const std::string& groupId, const std::string& label) const {
  auto it = groups.find(groupId);
  if (it == groups.end()) return nullptr;
  for (const auto& e : it->second)
    if (GameObject* go = e.get(); go) {
      Text* t = go->GetComponentInChildren<Text>(true);
      if (t && t->text() == label) return go;
    }
  return nullptr;
}

void DebugPresenter::SetPanelVisible(bool on) {
  if (GameObject* p = panel_.get()) p->SetActive(on);
}

void DebugPresenter::Awake() {
  panel_ = Finder::Find(this, "debugpanel/panel");
  if (GameObject* t = Finder::Find(this, "debugpanel/text")) overlay_ = t->GetComponentInChildren<Text>(true);
  // Taken before any entry can change the resolution; the entry for the default resolution returns
  // to this size.
  startWidth_ = Screen::width();
  startHeight_ = Screen::height();

  // Opening the panel in a run freezes it; closing it resumes at normal speed.
  WatchEveryFrame(
      this, [this] { return panel_ && panel_->activeInHierarchy(); },
      [this](const bool& open) {
        // Only a run in progress is frozen, but closing sets the scale to 1 whatever it was
        // before, so a pause made with the P key ends too.
        GameController* gc = game_.get();
        if (open && gc && gc->gameState.Value() == GameState::Ingame) Time::SetTimeScale(0);
        else if (!open) Time::SetTimeScale(1);
      });
  // The button sought here is on the panel object itself, not on an entry, and pressing it only
  // hides the panel.
  if (Button* b = panel_ ? panel_->GetComponent<Button>() : nullptr) b->onClick.Add(this, [this] { SetPanelVisible(false); });

  // Entries come before the group watcher, so that ShowGroup finds the groups filled when it is
  // called.
  CreateEntries();
  WatchEveryFixedStep(
      this, [this] { return currentGroupId; }, [this](const std::string& id) { ShowGroup(id); });
}

void DebugPresenter::Start() {
  // The scene's other roots exist by now, whichever comes first in the scene.
  if (Scene* scene = Scene::Current()) {
    game_ = scene->FindObjectOfType<GameController>(true);
    player_ = scene->FindObjectOfType<PlayerController>(true);
    camera_ = scene->FindObjectOfType<CameraController>(true);
    blocks_ = scene->FindObjectOfType<BlockController>(true);
  }
  cameraPoint_ = Finder::Find("player/camerapoint");
}

// Lays out the chosen group from the top and hides the others. Rows 0, 1 and 2 sit at y = -18,
// -156 and -294, and three rows make the content 18 + 3 * 138 = 432 high. An id without a group
// hides every entry and leaves a height of 0.
void DebugPresenter::ShowGroup(const std::string& id) {
  float contentHeight = 0;
  for (auto& [gid, entries] : groups) {
    int row = 0;
    for (auto& e : entries) {
      GameObject* go = e.get();
      // A destroyed entry takes no row, so the ones after it close the gap.
      if (!go) continue;
      bool shown = gid == id;
      go->SetActive(shown);
      if (!shown) continue;
      if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) {
        rt->anchoredPosition.y = -kEntryGap - row * (kEntryHeight + kEntryGap);
        contentHeight = kEntryGap + (row + 1) * (kEntryHeight + kEntryGap);
      }
      ++row;
    }
  }
  // The scrolled content is reached as the parent of the button template, so without that template
  // the height is not updated.
  if (Button* b = buttonOriginal.get())
    if (auto* content = dynamic_cast<RectTransform*>(b->transform()->parent())) content->sizeDelta.y = contentHeight;
}

// In each call the last argument is the group the entry is shown in, while the argument of goTo is
// the group it leads to. Game references are still empty when this runs from Awake, so a handler
// must look them up when pressed, not capture them here.
void DebugPresenter::CreateEntries() {
  // Keeps the bare pointer, not a copy of the text, so it must be given string literals or other
  // text that outlives the button.
  auto goTo = [this](const char* group) { return [this, group] { currentGroupId = group; }; };
  auto save = [] { GameSaveFile::Save(); };
  auto clampSensitivity = [this](float delta) {
    return [this, delta] {
      // Steps stop at the ends of the range 1 to 10: from 9.95 a step of +0.1 gives 10, and from 1
      // a step of -0.1 changes nothing.
      if (PlayerController* p = player_.get()) p->movementSensitivity = std::clamp(p->movementSensitivity + delta, 1.0f, 10.0f);
    };
  };
  auto resolution = [](int w, int h) { return [w, h] { Screen::SetSize(w, h); }; };

  CreateToggle("디버그텍스트", [this](bool on) {
    if (GameObject* t = Finder::Find(this, "debugpanel/text")) t->SetActive(on);
  }, "main");
  CreateButton("모두초기화", [] {
    for (const char* key : kReviewKeys) PlayerPrefs::SetInt(key, 0);
    GameSaveFile::ResetGameData();
    // Saving has to follow the reset, so that what is written is the cleared data.
    GameSaveFile::Save();
    AchievementController::Clear();
  }, "main");
  CreateButton("메인메뉴로이동", goTo("main"), "game");
  CreateButton("게임 설정", goTo("game"), "main");
  // The handler sets the count in use together with its default, and switching off puts both at 1,
  // not at the values they had before. The initial off state is set without notifying, so building
  // the panel does not run the handler.
  if (Toggle* t = CreateToggle("무한 다시하기", [this](bool on) {
        if (GameController* gc = game_.get()) gc->defaultRetryCount = gc->RetryCount = on ? INT_MAX : 1;
      }, "game"))
    t->SetIsOnWithoutNotify(false);
  if (Toggle* t = CreateToggle("자율주행모드", [this](bool on) {
        if (GameController* gc = game_.get()) gc->autoPlayMode = on;
      }, "game"))
    t->SetIsOnWithoutNotify(false);
  CreateButton("발판테스트모드", [this] {
    if (GameController* gc = game_.get()) gc->testMode = !gc->testMode;
  }, "game");
  CreateButton("보석추가 +1000", [save] {
    GameSaveFile::Data().gemCount += 1000;
    save();
  }, "game");
  CreateButton("플레이횟수 +1", [save] {
    GameSaveFile::Data().playCount = GameSaveFile::Data().playCount + 1;
    save();
  }, "game");
  CreateButton("캐릭터 이동 민감도 리셋", [this] {
    if (PlayerController* p = player_.get()) p->movementSensitivity = 1.5f;
  }, "game");
  CreateButton("캐릭터 이동 민감도 +0.1", clampSensitivity(0.1f), "game");
  CreateButton("캐릭터 이동 민감도 -0.1", clampSensitivity(-0.1f), "game");
  CreateButton("아바타 UNLOCK +1", [save] {
    GameSaveFile& d = GameSaveFile::Data();
    // The number of table rows is the upper limit: with 12 rows, 11 moves to 12, and at 12 a press
    // changes and saves nothing. The three mission values are cleared because they count towards
    // the mission just left.
    if (d.currentAvatarUnlockTID < static_cast<int>(LT_AvatarUnlockTable::dicTable.size())) {
      d.currentAvatarUnlockTID += 1;
      d.currentAvatarUnlockMissionValue = d.currentAvatarUnlockMissionValue2 = d.currentAvatarUnlockMissionValue3 = 0;
      save();
    }
  }, "game");
  CreateButton("아바타 UNLOCK -1", [save] {
    GameSaveFile& d = GameSaveFile::Data();
    // Never goes below 1, yet a press at 1 still clears the mission progress and saves.
    d.currentAvatarUnlockTID = std::max(1, d.currentAvatarUnlockTID - 1);
    d.currentAvatarUnlockMissionValue = d.currentAvatarUnlockMissionValue2 = d.currentAvatarUnlockMissionValue3 = 0;
    // Keeps the selected avatar within the unlocked range: stepping from 5 to 4 with avatar 5
    // selected selects avatar 4.
    if (d.currentAvatarTID > d.currentAvatarUnlockTID) d.currentAvatarTID = d.currentAvatarUnlockTID;
    save();
  }, "game");
  CreateButton("아바타 미션 완료", [save] {
    // Raises only the first of the three mission values and leaves the other two as they are. The
    // number is 2 to the power of 31, which a float holds exactly.
    GameSaveFile::Data().currentAvatarUnlockMissionValue = 2147483648.0f;
    save();
  }, "game");
  CreateButton("소셜 설정", goTo("social"), "main");
  CreateButton("메인메뉴로이동", goTo("main"), "social");
  CreateButton("소셜 로그인", [] {
    // The result is not needed here.
    GameServiceManager::Instance().Login(nullptr);
  }, "social");
  CreateButton("소셜 로그아웃", [] { GameServiceManager::Instance().Logout(nullptr); }, "social");
  CreateButton("마켓 이동", [] {
    // Every platform other than IPhonePlayer takes the second key, desktop builds included.
    bool ios = Application::platform() == RuntimePlatform::IPhonePlayer;
    Application::OpenURL(BuildConfig::GetString(ios ? "store.iosMarketUrl" : "store.aosMarketUrl", ""));
  }, "social");
  CreateButton("리더보드", [this] {
    SetPanelVisible(false);
    // The service's own screen comes over the game; the panel is out of its way.
    if (GameServiceImpl* service = GameServiceManager::Instance().Service()) service->ShowLeaderBoard("", [] {});
    else Log::Warning("debug panel: no game service to show the leaderboard");
  }, "social");
  CreateButton("메인메뉴로이동", goTo("main"), "screen");
  CreateButton("스크린설정", goTo("screen"), "main");
  CreateButton("30프레임고정", [] {
    FrameSettings::SetTargetFrameRate(30);
    // On a 60 Hz display, waiting for every second refresh gives 60 / 2 = 30 frames, in line with
    // the target rate. The 60 frame entry therefore uses a count of 1.
    FrameSettings::SetVSyncCount(2);
  }, "screen");
  CreateButton("60프레임고정", [] {
    FrameSettings::SetTargetFrameRate(60);
    FrameSettings::SetVSyncCount(1);
  }, "screen");
  CreateButton("스크린방향 Portrait", [] { Screen::SetOrientation(ScreenOrientation::Portrait); }, "screen");
  CreateButton("스크린방향 AutoRotation", [] { Screen::SetOrientation(ScreenOrientation::AutoRotation); }, "screen");
  CreateButton("기본해상도", [this] { Screen::SetSize(startWidth_, startHeight_); }, "screen");
  CreateButton("해상도 FullHD 1080*1920", resolution(1080, 1920), "screen");
  CreateButton("해상도 hdplus 900*1600", resolution(900, 1600), "screen");
  CreateButton("해상도 HD 720*1280", resolution(720, 1280), "screen");
  CreateButton("해상도 qhd 540*960", resolution(540, 960), "screen");
  CreateButton("메인메뉴로이동", goTo("main"), "visible");
  CreateButton("보이기 설정", goTo("visible"), "main");
  // Shown as on without notifying, so building the panel leaves the switches of the ads controller
  // untouched.
  if (Toggle* t = CreateToggle("광고 보기", [](bool on) { SetAds(on); }, "visible")) t->SetIsOnWithoutNotify(true);
  CreateButton("비디오녹화모드", [this] {
    if (Scene* s = Scene::Current())
      if (BuildTag* tag = s->FindObjectOfType<BuildTag>(true)) tag->SetEnabled(false);
    SetAds(false);
    // Comes last because it switches off the presenter's own object, and with it the panel and the
    // overlay. No entry switches it back on.
    gameObject()->SetActive(false);
  }, "visible");
  CreateButton("블럭 ONOFF", [] { FlipActive("gamecontroller/blockroot"); }, "visible");
  CreateButton("환경 ONOFF", [] { FlipActive("gamecontroller/environmentroot"); }, "visible");
  CreateButton("플레이어 ONOFF", [] { FlipActive("player/root"); }, "visible");
  CreateButton("배경 ONOFF", [] { FlipActive("background"); }, "visible");
}

void DebugPresenter::FixedUpdate() {
  // Rebuilt only while shown: a hidden overlay costs nothing.
  if (Text* t = overlay_.get(); t && t->gameObject()->activeInHierarchy()) RebuildOverlay();
}

void DebugPresenter::RebuildOverlay() {
  // The buffer is a member and is cleared rather than recreated, so its memory can be reused. In a
  // state that neither branch below handles, it stays empty and the overlay goes blank.
  overlayText_.clear();
  GameController* gc = game_.get();
  PlayerController* p = player_.get();
  // Without a controller the title lines are shown, and those that need the controller or the
  // player are left out.
  GameState state = gc ? gc->gameState.Value() : GameState::Title;
  auto line = [this](const std::string& s) {
    overlayText_ += s;
    overlayText_ += '\n';
  };
  if (state == GameState::Ingame || state == GameState::GameOver) {
    BlockController* b = blocks_.get();
    ObjectScrollController* s = b ? b->scrollController.get() : nullptr;
    line(Format("난이도:{0}", s ? s->currentDifficulty : 0));
    if (p) {
      // Rounds down rather than towards zero, so a position of -0.5 reads -1.
      line(Format("플레이어거리:{0}", static_cast<int>(std::floor(p->transform()->position().z))));
      Camera* cam = Camera::main();
      GameObject* point = cameraPoint_.get();
      // Reads 0 when either the camera or the camera point is missing.
      float d = cam && point ? Vector3::Distance(point->transform()->position(), cam->transform()->position()) : 0;
      line(Format("카메라거리:{0}", Format("{0:N1}", d)));
      line(Format("플레이어목표속도:{0}", Format("{0:N1}", p->TargetSpeed)));
      Rigidbody* rb = p->MyRigidbody();
      line(Format("플레이어속도:{0}", Format("{0:N1}", rb ? rb->velocity().magnitude() : 0.0f)));
      line(Format("충돌:{0}", p->currentCollisionEnterObjectName));
      line(Format("캐릭터이동민감도:{0:N1}", p->movementSensitivity));
    }
  } else if (state == GameState::Title) {
    const GameSaveFile& d = GameSaveFile::Data();
    line(Format("그래픽티어:{0}", FrameSettings::GraphicsTierName(FrameSettings::graphicsTier())));
    line(Format("스크린:{0}x{1}", Screen::width(), Screen::height()));
    if (gc) {
      line(Format("부스터파워:{0}", Format("{0:N1}", gc->boosterSpeed)));
      line(Format("자석거리:{0}", Format("{0:N1}", gc->magneticRange)));
    }
    if (p) line(Format("캐릭터이동민감도:{0:N1}", p->movementSensitivity));
    line(Format("현재캐릭터:{0}", d.currentAvatarTID));
    line(Format("잠금해제캐릭터:{0}", d.currentAvatarUnlockTID));
    line(Format("현재미션:{0} {1}", GameController::GetAvatarUnlockMissionTitleText(d.currentAvatarUnlockTID),
                GameController::GetAvatarUnlockMissionValueText(d.currentAvatarUnlockTID)));
    line(Format("플레이횟수:{0}", static_cast<int>(d.playCount)));
  }
  if (Text* t = overlay_.get()) t->SetText(overlayText_);
}

void DebugPresenter::CheckOpenGesture() {
  // Unscaled time keeps both gestures working while the panel or the P key holds the time scale at
  // 0.
  float now = Time::unscaledTime();
  // D, E, V typed in a row.
  static constexpr KeyCode kWord[] = {KeyCode::D, KeyCode::E, KeyCode::V};
  // The limit runs from the first letter, not between letters: D at 0.0, E at 0.7 and V at 1.4
  // seconds toggles the panel, but with V at 1.6 the word is dropped.
  if (typed_ > 0 && now - typedAt_ > 1.5f) typed_ = 0;
  for (KeyCode k : {KeyCode::D, KeyCode::E, KeyCode::V}) {
    if (!Input::GetKeyDown(k)) continue;
    if (k == kWord[typed_]) {
      if (typed_ == 0) typedAt_ = now;
      ++typed_;
    } else {
      // A wrong D counts as the start of a new word, so D, D, E, V still works, while a wrong E or
      // V drops the progress. Keys outside these three are not looked at and do not disturb the
      // word.
      typed_ = k == KeyCode::D ? 1 : 0;
      typedAt_ = now;
    }
    if (typed_ == 3) {
      // Reset at once, since typed_ indexes kWord and 3 would be past its end.
      typed_ = 0;
      SetPanelVisible(!(panel_ && panel_->activeSelf()));
    }
  }
  // Five taps within two seconds in the top-left corner of the screen.
  if (Input::GetMouseButtonDown(0)) {
    Vector3 m = Input::mousePosition();
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // Mouse y grows upwards, so the top is the high end: on a 1080 by 1920 screen the corner is x
    // below 129.6 and y above 1766.4.
    bool corner = m.x < w * 0.12f && m.y > h * 0.92f;
    // A tap elsewhere cancels the count. A corner tap more than two seconds after the first one
    // starts a new count and is itself tap one.
    if (!corner || (taps_ > 0 && now - tapsAt_ > 2.0f)) taps_ = 0;
    if (corner) {
      if (taps_ == 0) tapsAt_ = now;
      if (++taps_ == 5) {
        taps_ = 0;
        SetPanelVisible(!(panel_ && panel_->activeSelf()));
      }
    }
  }
}

void DebugPresenter::Update() {
  CheckOpenGesture();
  // Any scale other than 0 counts as running. Resuming sets it to exactly 1, not to the value it
  // had before the pause.
  if (Input::GetKeyDown(KeyCode::P)) Time::SetTimeScale(Time::timeScale() == 0 ? 1.0f : 0.0f);
}

}  // namespace sg
