/*
 * Runs the game's popups and the back key in the test engine, advancing it a counted number of
 * frames at a time. Popup tests follow one path: make the popup from its design, subscribe
 * actions, open it, run frames or press a button, then look at the open state, the action counts
 * and whether the object still exists. Back-key tests play a scripted key press and watch the list
 * of back-key buttons, where the last entry takes the press. That list, Finder's tables and the
 * loading value are shared through static members, so the fixture puts them in a known state
 * before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/resources/prefab.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/ui/ButtonEscape.h"
#include "game/ui/GamePopup.h"
#include "game/ui/IntroPresenter.h"
#include "game/util/Finder.h"
#include "game/util/Format.h"
#include "game/util/TweenPlay.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

// The run's canvas from its design (so "Canvas_Ui" and its indicator exist), start-up finished.
class PopupTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_.AddModule(&input_);
    // Emptied before the canvas is made, so that no lookup by path can return an object of an
    // earlier test.
    Finder::dicObject().clear();
    Finder::dicType().clear();
    // 2 counts as started: at 1.0 the back key is still refused, as the start-up test below shows.
    IntroPresenter::loadingValue = 2;
    canvas = Instantiate(Resources::Load<Prefab>("Prefabs_UI/Canvas_Ui"));
    ASSERT_NE(canvas, nullptr);
    // The tests compare the list's size with exact counts, so the canvas must bring no listed
    // button of its own.
    ASSERT_TRUE(ButtonEscape::ButtonEscapeList().empty());
  }
  void TearDown() override {
    // The engine was given the address of a fixture member, so the module is taken out before the
    // fixture goes away.
    engine_.RemoveModule(&input_);
    IntroPresenter::loadingValue = 0;
    EngineTest::TearDown();
  }

  // The device's back key goes down in the next frame, which then runs.
  void PressBack() {
    InputScript s;
    std::string error;
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(s.Parse("0 back", error)) << error;
    input_.Play(s);
    Frames(1);
  }

  // A panel under the canvas with a back button; `presses` counts its presses.
  GameObject* Panel(const char* name, int& presses) {
    GameObject* panel = GameObject::Create(name, canvas->transform());
    GameObject* back = GameObject::Create("Back", panel->transform());
    // The counter is captured by reference, so the caller's variable must outlive the button.
    back->AddComponent<Button>()->onClick.Add([&presses] { ++presses; });
    // The button joins the list right here, without a frame: tests read the list's size straight
    // after this call. Panels made later therefore get the key first.
    back->AddComponent<ButtonEscape>();
    return panel;
  }

  // False for a destroyed object as well as a hidden one. Only the object's own flag is read, so a
  // hidden parent makes no difference.
  static bool Shown(const Ref<GameObject>& go) { return go && go->activeSelf(); }
  // rfind with position 0 can match only at the very start, so a line that mentions the prefix
  // further on does not count.
  static bool HasLineStarting(const Log::Capture& log, std::string_view prefix) {
    for (const LogLine& l : log.lines())
      if (l.text.rfind(prefix, 0) == 0) return true;
    return false;
  }

  InputModule input_;
  GameObject* canvas = nullptr;
};

TEST_F(PopupTest, OpenWithoutOrWithNegativeDelayShowsNoCountdown) {
  for (float delay : {0.0f, -3.0f}) {
    SCOPED_TRACE(delay);
    GamePopup* popup = GamePopup::Popup_TwoButton();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsReady);
    EXPECT_EQ(canvas->transform()->children().back(), popup->transform());  // the newest is drawn on top
    EXPECT_FALSE(Shown(popup->noadIconRoot));  // hidden when created
    int cancels = 0;
    Log::Capture log;
    EXPECT_EQ(popup->OnCancelSubscribe([&] { ++cancels; })->Open(delay), popup);
    EXPECT_TRUE(log.Contains("GamePopup.Open(), StackTrace:GamePopup.Open(" + Format("{0}", delay) +
                             ") on Canvas_Ui/GamePopup_TwoButton"));
    EXPECT_TRUE(popup->isOpen);
    EXPECT_FALSE(popup->IsReady);
    EXPECT_EQ(popup->delayCloseTime, 0);
    EXPECT_FALSE(Shown(popup->delayCloseIconRoot));
    Frames(300);
    EXPECT_TRUE(popup->isOpen);
    EXPECT_EQ(cancels, 0);
    // Opening again while open does nothing (and does not log).
    log.Clear();
    popup->Open(4);
    EXPECT_EQ(popup->delayCloseTime, 0);
    EXPECT_FALSE(HasLineStarting(log, "GamePopup.Open()"));
    popup->Close();
  }
}

TEST_F(PopupTest, CountdownShowsWholeSecondsThenCancelsAndClosesEvenWithoutAutoClose) {
  GamePopup* popup = GamePopup::Popup_TwoButton();
  ASSERT_NE(popup, nullptr);
  // The raw pointer cannot tell that the popup was destroyed; this reference turns false when it
  // is.
  Ref<GamePopup> ref = popup;
  int cancels = 0, oks = 0;
  // Both subscriptions come before Open, because subscribing to an open popup stops its countdown.
  popup->OnOkSubscribe([&] { ++oks; })->OnCancelSubscribe([&] { ++cancels; })->EnableAutoClose(false)->Open(2.2f);
  ASSERT_TRUE(Shown(popup->delayCloseIconRoot));
  float openedAt = Time::unscaledTime(), cancelledAt = -1;
  std::vector<std::string> shown;
  for (int f = 0; f < 300 && ref && cancelledAt < 0; ++f) {
    Frames(1);
    const std::string& t = popup->delayCloseTimeText->text();
    // Keeps a text only when it changes. The time left is rounded up: 2.2 shows "3", from 2 down
    // it shows "2", from 1 down "1", and "0" once it has run out.
    if (shown.empty() || shown.back() != t) shown.push_back(t);
    if (cancels > 0) cancelledAt = Time::unscaledTime() - openedAt;
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "0"}));
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(oks, 0);
  // 0.05 s leaves room for about three frames at 60 a second, since the cancel can only be noticed
  // at the end of a frame.
  EXPECT_NEAR(cancelledAt, 2.2f, 0.05f);
  ASSERT_TRUE(ref);
  EXPECT_FALSE(popup->isOpen);
  EXPECT_TRUE(popup->IsReady);
  Frames(120);
  EXPECT_FALSE(ref);  // its own group hid and destroyed it
  EXPECT_EQ(cancels, 1);
}

TEST_F(PopupTest, SubscribingAfterOpenStopsTheCountdown) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    GamePopup* popup = GamePopup::Popup_TwoButton();
    int cancels = 0;
    popup->Open(5);
    ASSERT_TRUE(Shown(popup->delayCloseIconRoot));
    Frames(30);
    if (ok) popup->OnOkSubscribe([] {});
    else popup->OnCancelSubscribe([&] { ++cancels; });
    EXPECT_EQ(popup->delayCloseTime, 0);
    EXPECT_FALSE(Shown(popup->delayCloseIconRoot));
    // At 60 frames a second this is six seconds, longer than the five the countdown was given.
    Frames(60 * 6);
    // In the OK round nothing counts cancels, so only this line shows that the old countdown no
    // longer closes the popup.
    EXPECT_TRUE(popup->isOpen);
    EXPECT_EQ(cancels, 0);
    popup->Close();
  }
}

TEST_F(PopupTest, OkRunsOnceClosesAndThePopupIsGoneAfterItsAnimation) {
  GamePopup* popup = GamePopup::Popup_OneButton();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->cancelButton, nullptr);
  EXPECT_TRUE(popup->ownsTweenGroup());
  GameObject* busy = GameObject::Create("busy", canvas->transform());
  busy->SetActive(false);
  popup->SetIndicator(busy);
  popup->SetIndicator(nullptr);  // ignored
  ASSERT_EQ(popup->indicator, busy);
  Ref<GameObject> go = popup->gameObject();
  int oks = 0;
  // Starts as true, so the later false can only come from the action having run and seen the
  // indicator hidden.
  bool busyDuringOk = true;
  popup->SetTitle("T")->SetText("Body")->OnOkSubscribe([&] {
    ++oks;
    busyDuringOk = busy->activeSelf();
  })->Open(0);
  EXPECT_EQ(popup->title->text(), "T");
  EXPECT_EQ(popup->text->text(), "Body");
  Frames(30);
  popup->okButton->Press();
  // No frame runs between the press and these checks: the action and the close both happen inside
  // Press().
  EXPECT_EQ(oks, 1);
  EXPECT_FALSE(busyDuringOk);
  EXPECT_FALSE(popup->isOpen);
  EXPECT_FALSE(busy->activeSelf());  // shown after OK, hidden again by the close
  popup->okButton->Press();          // the action was used up
  EXPECT_EQ(oks, 1);
  EXPECT_TRUE(go && go->activeSelf());  // still animating out
  Frames(60);
  EXPECT_FALSE(go);
}

TEST_F(PopupTest, WithoutAutoCloseAPressRunsTheActionAndStaysOpen) {
  GamePopup* popup = GamePopup::Popup_TwoButton();
  int cancels = 0;
  popup->EnableAutoClose(false)->OnCancelSubscribe([&] { ++cancels; })->VisibleNoadIcon(true)->Open(0);
  EXPECT_TRUE(Shown(popup->noadIconRoot));
  popup->cancelButton->Press();
  popup->cancelButton->Press();
  // The second press finds no action left. Staying open does not renew it.
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(popup->isOpen);
  // The action may close it; a second close does nothing.
  popup->Close();
  popup->Close();
  EXPECT_FALSE(popup->isOpen);
  // Closed but not yet destroyed: it may open again, which keeps it.
  Ref<GamePopup> ref = popup;
  // No frame has run since the close, so the popup still exists here. The 120 frames that follow
  // are twice what a closed popup is given to disappear in the OK test, so a removal still pending
  // from the first close would show.
  popup->Open(0);
  Frames(120);
  EXPECT_TRUE(ref && popup->isOpen);
}

// A content folder of its own: one design without the component, the other missing.
class BrokenPopupDesignTest : public EngineTest {
 protected:
  std::string contentDir() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("sg-popup-content-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "Prefabs_UI");
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before the folder is handed to the engine.
    std::ofstream(dir_ / "Prefabs_UI" / "GamePopup_OneButton.json") << R"({"name": "NotAPopup", "rect": {}})";
    return dir_.string();
  }
  void TearDown() override {
    EngineTest::TearDown();
    // Comes after the engine's own tear-down, so the content folder exists for as long as the
    // engine runs.
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(BrokenPopupDesignTest, GivesNothingAndSaysWhy) {
  Finder::dicObject().clear();
  GameObject* canvas = GameObject::Create("Canvas_Ui");
  Log::Capture log;
  EXPECT_EQ(GamePopup::Popup_OneButton(), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "GamePopup: the design 'Prefabs_UI/GamePopup_OneButton' has no GamePopup component"));
  EXPECT_TRUE(canvas->transform()->children().empty());  // the copy is not left behind
  EXPECT_EQ(GamePopup::Popup_TwoButton(), nullptr);
  // This design has no file at all, so the failure is a different one: the Korean text says that
  // there is no prefab.
  EXPECT_TRUE(log.Contains(LogLevel::Error, "프리팹이 없습니다. Prefabs_UI/GamePopup_TwoButton"));
}

// ---- the back key ---------------------------------------------------------------

TEST_F(PopupTest, BackKeyPressesTheLastShownButtonOncePerPress) {
  int a = 0, b = 0;
  GameObject* first = Panel("First", a);
  GameObject* second = Panel("Second", b);
  ASSERT_EQ(ButtonEscape::ButtonEscapeList().size(), 2u);
  Frames(1);
  Log::Capture log;
  PressBack();
  EXPECT_EQ(b, 1);
  EXPECT_EQ(a, 0);  // the same press does not reach the one below
  EXPECT_TRUE(log.Contains("ButtonEscape.GetKeyDown(), listCount:2, name:Canvas_Ui/Second/Back"));
  ASSERT_EQ(ButtonEscape::ButtonEscapeList().size(), 1u);
  EXPECT_EQ(ButtonEscape::ButtonEscapeList().back()->gameObject()->transform()->parent()->gameObject(), first);
  Frames(2);
  PressBack();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_TRUE(ButtonEscape::ButtonEscapeList().empty());
  // Used buttons stay out while shown; hiding and showing puts one back at the end.
  PressBack();
  // Both panels are still shown, but each button left the list with its press, so this third press
  // finds nothing.
  EXPECT_EQ(a + b, 2);
  second->SetActive(false);
  second->SetActive(true);
  // First is shown again after Second and so becomes the last entry: the next press raises a to 2
  // and leaves b at 1.
  first->SetActive(false);
  first->SetActive(true);
  ASSERT_EQ(ButtonEscape::ButtonEscapeList().size(), 2u);
  Frames(1);
  PressBack();
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
  // Destroying a listed button drops it at once.
  DestroyImmediate(second);
  // Only Second's button was still listed, as First's had left with its press.
  EXPECT_TRUE(ButtonEscape::ButtonEscapeList().empty());
}

TEST_F(PopupTest, BackKeyOnAPopupPressesItsCancelBeforeThePanelBelow) {
  int panel = 0, cancels = 0;
  Panel("Options", panel);
  // Made after the panel, so its cancel button stands behind the panel's in the list and gets the
  // key first.
  GamePopup* popup = GamePopup::Popup_TwoButton();
  Ref<GamePopup> ref = popup;
  popup->OnCancelSubscribe([&] { ++cancels; })->Open(0);
  Frames(1);
  PressBack();
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(panel, 0);
  EXPECT_FALSE(popup->isOpen);
  Frames(60);  // closed and gone
  EXPECT_FALSE(ref);
  PressBack();
  // The panel's button kept its place while the popup took the first press, so it is next once the
  // popup is gone.
  EXPECT_EQ(panel, 1);
}

TEST_F(PopupTest, BackKeyDoesNothingDuringStartUpOrWhileBusy) {
  struct Case {
    // The first two cases are refused for the loading value alone, the third for the visible
    // indicator alone.
    float loadingValue;
    bool busy;
  } cases[] = {{0.5f, false}, {1.0f, false}, {2.0f, true}};
  GameObject* indicator = Finder::Find(ButtonEscape::kIndicatorPath);
  ASSERT_NE(indicator, nullptr);
  ASSERT_FALSE(indicator->activeSelf());
  int presses = 0;
  Panel("Panel", presses);
  Frames(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loadingValue);
    IntroPresenter::loadingValue = c.loadingValue;
    indicator->SetActive(c.busy);
    EXPECT_FALSE(ButtonEscape::BackKeyAllowed());
    Log::Capture log;
    PressBack();
    EXPECT_EQ(presses, 0);
    // A refused press does not use up the entry, which is why the same button still answers once
    // the key is allowed again.
    EXPECT_EQ(ButtonEscape::ButtonEscapeList().size(), 1u);
    EXPECT_FALSE(HasLineStarting(log, "ButtonEscape.GetKeyDown()"));
    EXPECT_FALSE(ButtonEscape::HandledThisFrame());
  }
  IntroPresenter::loadingValue = 2;
  indicator->SetActive(false);
  EXPECT_TRUE(ButtonEscape::BackKeyAllowed());
  PressBack();
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(ButtonEscape::HandledThisFrame());
}

TEST_F(PopupTest, ABackKeyButtonWithoutAButtonStillLeavesTheList) {
  GameObject* bare = GameObject::Create("Bare", canvas->transform());
  // There is no Button to press here, yet the key must use up the entry: as the last one, it would
  // otherwise keep taking the key from the buttons listed before it.
  bare->AddComponent<ButtonEscape>();
  Frames(1);
  PressBack();
  EXPECT_TRUE(ButtonEscape::ButtonEscapeList().empty());
}

}  // namespace
}  // namespace sg::test
