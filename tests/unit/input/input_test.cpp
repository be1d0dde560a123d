/*
 * Checks what the static Input queries report, frame by frame, for scripted touch, mouse and key
 * events. A test parses a text script and hands it to the input module, and each engine frame then
 * applies the events of its number before the queries are read. Script frames count from 0 at the
 * moment of Play. Script positions measure y from the top while Input measures it from the bottom,
 * so on this screen 960 high a y of 200 reads as 760. One test reads input from fixed steps
 * instead, and the last covers the parser alone.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/input/input_script.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

// What the fixed steps of each frame saw.
class FixedProbe : public Component {
 public:
  // One entry per fixed step, so two steps within a frame give two entries with the same frame
  // number.
  struct Seen {
    int frame;
    int touches;
    std::optional<TouchPhase> phase;
    bool down, held, up;
    float mouseX;
  };
  std::vector<Seen> seen;
  void FixedUpdate() override {
    std::optional<TouchPhase> phase;
    // GetTouch(0) is asked only when a touch exists; the phase stays empty otherwise.
    if (Input::touchCount() > 0) phase = Input::GetTouch(0).phase;
    seen.push_back({Time::frameCount(), Input::touchCount(), phase, Input::GetMouseButtonDown(0),
                    Input::GetMouseButton(0), Input::GetMouseButtonUp(0), Input::GetAxis("Mouse X")});
  }
};

// Adds the input module to the test engine and plays scripts through it.
class InputTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_.AddModule(&input_);
  }
  void TearDown() override {
    engine_.RemoveModule(&input_);
    // Both switches are static and would reach the next test, so they are turned back on here
    // whatever the test did.
    Input::SetMultiTouchEnabled(true);
    Input::SetSimulateMouseWithTouches(true);
    EngineTest::TearDown();
  }
  // A script that does not parse fails the test with the parser's message and is not played.
  void PlayScript(const char* text) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.Parse(text, error)) << error;
    input_.Play(s);
  }
  // Writes each touch as finger:phase, separated by spaces, and gives an empty string when there
  // is none. The phase indexes the name table, so the table must keep the order of the TouchPhase
  // enum.
  static std::string Describe() {
    std::string out;
    for (int i = 0; i < Input::touchCount(); ++i) {
      Touch t = Input::GetTouch(i);
      static const char* names[] = {"began", "moved", "stationary", "ended", "canceled"};
      out += (i ? " " : "") + std::to_string(t.fingerId) + ":" + names[static_cast<int>(t.phase)];
    }
    return out;
  }

  // The engine is given its address, so TearDown removes it before the fixture is destroyed.
  InputModule input_;
};

// A finger that does not move in a frame is stationary with no delta, while the frame of the
// release still carries its last movement, from 120 to 130. Moving from 200 to 190 in the script
// is upwards and so gives a delta of +10.
TEST_F(InputTest, RecordedDragGoesThroughEveryPhaseInItsFrame) {
  PlayScript(R"(
    0 touch_down 0 100 200
    2 touch_move 0 120 190   # moved right and up
    4 touch_up   0 130 190
  )");
  struct Expect {
    const char* touches;
    Vector2 position;
    Vector2 delta;
  } frames[] = {
      {"0:began", {100, 760}, {0, 0}},      {"0:stationary", {100, 760}, {0, 0}},
      {"0:moved", {120, 770}, {20, 10}},    {"0:stationary", {120, 770}, {0, 0}},
      {"0:ended", {130, 770}, {10, 0}},     {"", {}, {}},
  };
  for (size_t f = 0; f < std::size(frames); ++f) {
    Frames(1);
    ASSERT_EQ(Describe(), frames[f].touches) << "frame " << f;
    if (Input::touchCount() == 0) continue;
    EXPECT_EQ(Input::GetTouch(0).position, frames[f].position) << "frame " << f << " (bottom-left origin)";
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, frames[f].delta) << "frame " << f;
  }
  EXPECT_TRUE(input_.scriptFinished());
  EXPECT_EQ(input_.stats().touchesBegan, 1);
  // The count covers real mouse presses only; the mouse simulated from the touch is left out.
  EXPECT_EQ(input_.stats().mouseDowns, 0);
}

TEST_F(InputTest, BackKeyIsSeenOncePerPress) {
  // Desktop: the back key arrives with Escape's own key down, then repeats while held.
  // Web: the back gesture alone, twice within one frame.
  PlayScript(R"(
    0 back
    0 key_down escape
    1 key_down escape
    2 key_down escape
    3 key_up escape
    5 back
    5 back
    8 key_down p
    9 key_up p
  )");
  std::vector<int> escDown, pDown, pUp;
  for (int f = 0; f < 11; ++f) {
    Frames(1);
    if (Input::GetKeyDown(KeyCode::Escape)) escDown.push_back(f);
    if (Input::GetKeyDown(KeyCode::P)) pDown.push_back(f);
    if (Input::GetKeyUp(KeyCode::P)) pUp.push_back(f);
    if (f == 1) {
      EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    }
  }
  // Back and Escape in frame 0 make one press, and the repeats in frames 1 and 2 add none. The
  // second back of frame 5 is held over to frame 6, so neither of the two is lost.
  EXPECT_EQ(escDown, (std::vector<int>{0, 5, 6}));
  EXPECT_EQ(pDown, std::vector<int>{8});
  EXPECT_EQ(pUp, std::vector<int>{9});
}

// With the switch off the second finger is ignored for its whole life: frames 4 and 5 stay empty
// although it is still down after the first has lifted.
TEST_F(InputTest, MultiTouchSwitchDecidesWhetherASecondFingerCounts) {
  const char* script = R"(
    0 touch_down 0 10 10
    1 touch_down 1 50 50
    2 touch_move 1 60 50
    3 touch_up 0 10 10
    4 touch_move 1 70 50
    5 touch_up 1 70 50
  )";
  struct Case {
    bool multiTouch;
    std::vector<std::string> frames;
  } cases[] = {
      {false, {"0:began", "0:stationary", "0:stationary", "0:ended", "", ""}},
      {true, {"0:began", "0:stationary 1:began", "0:stationary 1:moved", "0:ended 1:stationary", "1:moved", "1:ended"}},
  };
  for (const Case& c : cases) {
    Input::SetMultiTouchEnabled(c.multiTouch);
    PlayScript(script);
    for (size_t f = 0; f < c.frames.size(); ++f) {
      Frames(1);
      EXPECT_EQ(Describe(), c.frames[f]) << "multi-touch " << c.multiTouch << ", frame " << f;
    }
    Frames(2);
  }
}

// A release in the same frame as its press is put off by one frame, so a very short tap still
// shows both. Touch and mouse behave alike.
TEST_F(InputTest, PressAndReleaseInOneFrameAreSeenInTwoFrames) {
  PlayScript(R"(
    0 touch_down 3 10 10
    0 touch_up 3 10 10
    4 mouse_down 1 5 5
    4 mouse_up 1 5 5
  )");
  // With simulation on, the touch would also add down and up to its own frames and blur the
  // comparison.
  Input::SetSimulateMouseWithTouches(false);
  std::vector<std::string> seen;
  for (int f = 0; f < 7; ++f) {
    Frames(1);
    std::string s = Describe();
    if (Input::GetMouseButtonDown(0)) s += "down";
    if (Input::GetMouseButtonUp(0)) s += "up";
    seen.push_back(s);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"3:began", "3:ended", "", "", "down", "up", ""}));
}

// The axes give a tenth of the pixels moved and are printed times ten: 50 pixels read 5.0 and
// appear as 50. The button counts as held in the frame it goes down but not in the frame it comes
// up.
TEST_F(InputTest, TouchDrivesTheMouseOnlyWhileSimulationIsOn) {
  const char* script = R"(
    0 touch_down 0 100 100
    1 touch_move 0 150 80
    2 touch_up 0 150 80
  )";
  for (bool simulate : {true, false}) {
    Input::SetSimulateMouseWithTouches(simulate);
    PlayScript(script);
    std::vector<std::string> seen;
    for (int f = 0; f < 3; ++f) {
      Frames(1);
      std::string s;
      if (Input::GetMouseButtonDown(0)) s += "down ";
      if (Input::GetMouseButton(0)) s += "held ";
      if (Input::GetMouseButtonUp(0)) s += "up ";
      s += std::to_string(static_cast<int>(Input::GetAxis("Mouse X") * 10)) + "," +
           std::to_string(static_cast<int>(Input::GetAxis("Mouse Y") * 10));
      seen.push_back(s);
    }
    if (simulate) {
      EXPECT_EQ(seen, (std::vector<std::string>{"down held 0,0", "held 50,20", "up 0,0"}));
      EXPECT_EQ(Input::mousePosition(), Vector3(150, 880, 0));
    } else {
      EXPECT_EQ(seen, (std::vector<std::string>{"0,0", "0,0", "0,0"}));
    }
    Frames(1);
  }
  EXPECT_EQ(input_.stats().mouseDowns, 0);
}

// The three digits are down, held and up. The first move is measured from the script's origin at
// the top left, so going to 10, 900 reads as 900 downwards.
TEST_F(InputTest, MouseGivesButtonsPositionAndAxesButNoTouches) {
  PlayScript(R"(
    0 mouse_move 10 900
    1 mouse_down 1 10 900
    2 mouse_move 60 880
    3 mouse_up 1 60 880
  )");
  std::vector<std::string> seen;
  for (int f = 0; f < 4; ++f) {
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);
    seen.push_back(std::to_string(Input::GetMouseButtonDown(0)) + std::to_string(Input::GetMouseButton(0)) +
                   std::to_string(Input::GetMouseButtonUp(0)) + " " +
                   std::to_string(static_cast<int>(Input::GetAxis("Mouse X") * 10)) + "," +
                   std::to_string(static_cast<int>(Input::GetAxis("Mouse Y") * 10)));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"000 10,-900", "110 0,0", "010 50,20", "001 0,0"}));
  EXPECT_EQ(Input::mousePosition(), Vector3(60, 80, 0));
  EXPECT_EQ(input_.stats().mouseDowns, 1);
}

// A fixed step is 0.02 s, so two frames of 0.01 s share one step and a frame of 0.04 s gets two.
// Engine frames count from 1 here and script frames from 0, so the touch_down of script frame 1
// arrives in frame 2.
TEST_F(InputTest, FixedStepsOfALaterFrameSeeWhatAFrameWithoutStepsLeftUnread) {
  auto* probe = GameObject::Create("probe")->AddComponent<FixedProbe>();
  PlayScript(R"(
    1 touch_down 0 100 100
    2 touch_move 0 110 100
    3 touch_up 0 110 100
  )");
  Frames(1, 0.02);    // frame 1: one step, nothing touched yet
  Frames(1, 0.01);    // frame 2: began, no step
  Frames(1, 0.01);    // frame 3: moved, one step
  Frames(1, 0.04);    // frame 4: ended, two steps
  Frames(1, 0.02);    // frame 5: gone
  ASSERT_EQ(probe->seen.size(), 5u);
  const auto& s = probe->seen;
  EXPECT_EQ(s[0].touches, 0);
  // The step in frame 3 sees the began of frame 2 and the moves of both frames.
  EXPECT_EQ(s[1].frame, 3);
  EXPECT_EQ(s[1].phase, TouchPhase::Began);
  EXPECT_TRUE(s[1].down && s[1].held);
  // The 10 pixels moved in frame 3 times 0.1.
  EXPECT_FLOAT_EQ(s[1].mouseX, 1.0f);
  // Both steps of frame 4 see the same release; reading it in the first does not use it up for the
  // second.
  for (int i : {2, 3}) {
    EXPECT_EQ(s[i].frame, 4);
    EXPECT_EQ(s[i].phase, TouchPhase::Ended);
    EXPECT_TRUE(s[i].up);
    EXPECT_FALSE(s[i].down);
  }
  EXPECT_EQ(s[4].touches, 0);
  EXPECT_FALSE(s[4].up);
}

TEST(InputScriptTest, BadLinesAreReportedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"x touch_down 0 1 2", "line 1: frame 'x'"},
      {"\n3 touch_down 0 1", "line 2: touch_down needs finger x y"},
      {"1 jump", "line 1: unknown event 'jump'"},
      {"1 key_down", "line 1: key_down needs a key"},
      {"1 back now", "line 1: unexpected 'now'"},
      {"-1 back", "line 1: frame '-1'"},
  };
  for (const Case& c : cases) {
    InputScript s;
    s.Add(0, {platform::PlatformEvent::Type::BackKey});
    std::string error;
    EXPECT_FALSE(s.Parse(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    EXPECT_EQ(s.entries().size(), 1u) << "a bad script keeps the old entries";
  }
  InputScript ok;
  std::string error;
  ASSERT_TRUE(ok.Parse("5 key_down P\n2 back # comment\n\n", error)) << error;
  ASSERT_EQ(ok.entries().size(), 2u);
  // Entries come out ordered by frame and not by line, comments and blank lines are skipped, and
  // the capital P becomes the lower-case key.
  EXPECT_EQ(ok.entries()[0].frame, 2);
  EXPECT_EQ(ok.entries()[1].event.key, 'p');
}

}  // namespace
}  // namespace sg::test
