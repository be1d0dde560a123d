/*
 * Drives an animator state machine by hand and checks which state it is in, which triggers remain
 * set and what pose it writes. A fresh model is built from kModel before each test, so parameters
 * and state do not carry over. Most tests follow one pattern: set parameters, advance time with
 * Step, then read the state name or the bone. One test lets engine frames do the stepping instead.
 * The last test leaves the model alone and feeds faulty descriptions to the controller parser,
 * first directly and then through a prefab.
 */
#include "engine/animation/animator.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/resources/prefab.h"
#include "render/log_match.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

// A model with a "Body" bone and the kinds of transitions the avatar uses.
const char* kModel = R"({"name": "Model", "children": [{"name": "Body"}],
  "components": [{"type": "Animator", "defaultState": "Idle",
    "parameters": [{"name": "Run", "type": "Trigger"}, {"name": "Respawn", "type": "Trigger"},
                   {"name": "Landing", "type": "Trigger"}, {"name": "IsGround", "type": "Bool", "default": true},
                   {"name": "VelocityY", "type": "Float"}, {"name": "GameState", "type": "Int"}],
    "states": [
      {"name": "Idle", "motion": {"length": 1, "curves": [
        {"path": "Body", "property": "position", "keys": [[0, 0,0,0], [1, 0,1,0]]}]}},
      {"name": "Run", "motion": {"length": 0.5, "curves": [
        {"path": "Body", "property": "position", "keys": [[0, 0,0,2], [0.5, 0,0,2]]}]}},
      {"name": "Fall", "motion": {"length": 1}},
      {"name": "Land", "motion": {"length": 0.4, "loop": false, "curves": [
        {"path": "Body", "property": "scale", "keys": [[0, 1,0.5,1], [0.4, 1,1,1]]}]}},
      {"name": "Over", "motion": {"length": 1}}],
    "transitions": [
      {"from": "Any", "to": "Idle", "conditions": [{"parameter": "Respawn", "mode": "If"}]},
      {"from": "Any", "to": "Over", "canTransitionToSelf": false,
       "conditions": [{"parameter": "GameState", "mode": "Equals", "threshold": 3}]},
      {"from": "Idle", "to": "Run", "duration": 0.2, "conditions": [{"parameter": "Run", "mode": "If"}]},
      {"from": "Run", "to": "Fall", "conditions": [{"parameter": "IsGround", "mode": "IfNot"},
                                                 {"parameter": "VelocityY", "mode": "Less", "threshold": -1}]},
      {"from": "Fall", "to": "Land", "conditions": [{"parameter": "Landing", "mode": "If"}]},
      {"from": "Land", "to": "Run", "hasExitTime": true, "exitTime": 1}]}]})";

// Fixture around kModel: five states whose lengths and conditions the tests' step sizes are chosen
// from. Idle to Run fades for 0.2 s, Land lasts 0.4 s without looping, and the two transitions
// from Any hang on Respawn and on GameState being 3. Changing a number in kModel means recomputing
// the steps below.
class AnimatorTest : public EngineTest {
 protected:
  // The base SetUp runs before Instantiate, because the model is created in the engine that the
  // base fixture prepares.
  void SetUp() override {
    EngineTest::SetUp();
    model = Instantiate(Prefab::FromJson(nlohmann::json::parse(kModel), "Test/Model"));
    anim = model->GetComponent<Animator>();
    body = model->transform()->Find("Body");
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use anim without
    // checking it again.
    ASSERT_TRUE(anim && anim->controller());
  }
  // The three pointers refer to parts of the instantiated model; the fixture does not delete them.
  GameObject* model = nullptr;
  Animator* anim = nullptr;
  Transform* body = nullptr;
};

// Follows two triggers through one transition: the one that the transition tests is cleared when
// it starts, the other survives.
TEST_F(AnimatorTest, TriggersAreTakenByTheTransitionThatUsesThem) {
  EXPECT_EQ(anim->currentStateName(), "Idle");
  anim->SetTrigger("Landing");  // no transition from Idle tests it: it stays set
  anim->SetTrigger("Run");
  // 0.01 s is enough to start the 0.2 s fade to Run and far too short to finish it, so the
  // transition can be seen in progress.
  anim->Step(0.01f);
  EXPECT_TRUE(anim->IsInTransition());
  EXPECT_FALSE(anim->GetTrigger("Run")) << "consumed when the transition starts";
  EXPECT_TRUE(anim->GetTrigger("Landing"));
  // 0.25 s is longer than the whole fade, so Run is the current state whether or not the first
  // 0.01 s counted.
  anim->Step(0.25f);
  EXPECT_EQ(anim->currentStateName(), "Run");
  // A trigger set again while nothing uses it does not restart anything.
  anim->SetTrigger("Run");
  // Run leaves only for Fall, or through Any on Respawn or GameState, so the trigger set again
  // matches nothing here.
  anim->Step(0.1f);
  EXPECT_EQ(anim->currentStateName(), "Run");
  // Clears the trigger by hand; no transition is there to consume it.
  anim->ResetTrigger("Run");
  EXPECT_FALSE(anim->GetTrigger("Run"));
}

// Walks Run, Fall, Land and back to Run. The first hop needs two conditions at once, the second a
// trigger, and the last has no condition at all, just an exit time measured in plays of the
// motion.
TEST_F(AnimatorTest, ConditionsCombineAndExitTimeWaitsForTheMotion) {
  // Play enters the state directly, so neither the Run trigger nor the fade from Idle is involved.
  anim->Play("Run");
  // -3 satisfies VelocityY less than -1, which leaves IsGround as the one condition holding the
  // transition back.
  anim->SetFloat("VelocityY", -3);
  anim->Step(0.1f);
  EXPECT_EQ(anim->currentStateName(), "Run") << "IsGround is still true";
  anim->SetBool("IsGround", false);
  anim->Step(0.1f);
  EXPECT_EQ(anim->currentStateName(), "Fall");
  // Fall waits for Landing, so time alone must not move it on, although the conditions that led
  // here still hold.
  anim->Step(0.1f);
  EXPECT_EQ(anim->currentStateName(), "Fall");
  anim->SetTrigger("Landing");
  anim->Step(0.01f);
  EXPECT_EQ(anim->currentStateName(), "Land");
  // 0.2 s of the 0.4 s motion is a normalized time of 0.5; even with the 0.01 s step added it
  // stays near 0.53.
  anim->Step(0.2f);
  EXPECT_EQ(anim->currentStateName(), "Land") << "half way: exit time 1 not reached";
  // 0.2 + 0.25 = 0.45 s passes the 0.4 s length, so normalized time reaches the exit time of 1.
  anim->Step(0.25f);
  // IsGround is still false and VelocityY still -3, so Run's own way out to Fall is already open.
  // The check holds because a step stops in the state it enters and does not chain into the next
  // transition.
  EXPECT_EQ(anim->currentStateName(), "Run");
}

// Fall could go to Land or, through Any, to Idle in the same step. The Any transition must win,
// and the losing transition must leave its trigger set.
TEST_F(AnimatorTest, AnyStateTransitionsWinAndMayRefuseTheirOwnState) {
  anim->Play("Fall");
  anim->SetTrigger("Respawn");
  anim->SetTrigger("Landing");
  anim->Step(0.01f);
  EXPECT_EQ(anim->currentStateName(), "Idle") << "Any is tested before the state's own transitions";
  EXPECT_TRUE(anim->GetTrigger("Landing"));

  // Unlike a trigger, an integer is not consumed, so the condition GameState equals 3 stays true
  // in each later step. Without canTransitionToSelf set to false, Over would be entered again and
  // again.
  anim->SetInteger("GameState", 3);
  anim->Step(0.01f);
  EXPECT_EQ(anim->currentStateName(), "Over");
  anim->Step(0.5f);
  EXPECT_EQ(anim->currentStateName(), "Over");
  // Over is 1 s long, so 0.5 s reads as 0.5. The tolerance of 1e-5 also means that the 0.01 s step
  // which entered Over adds nothing to its time.
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f, 1e-5) << "not restarted every step";
  EXPECT_EQ(anim->GetInteger("GameState"), 3);
}

// Reads the result from the Body bone. Idle moves y from 0 to 1 in one second, while Run holds y 0
// and z 2, so y shows the place in Idle and z shows how far the fade has come.
TEST_F(AnimatorTest, MotionsWriteThePoseAndCrossFade) {
  anim->Step(0.5f);
  EXPECT_NEAR(body->localPosition().y, 0.5f, 1e-5);
  anim->Step(0.75f);  // loops: 1.25 s is a quarter into the second play
  EXPECT_NEAR(body->localPosition().y, 0.25f, 1e-5);
  anim->SetTrigger("Run");
  // A step of zero length still evaluates conditions: it takes the trigger and starts the fade
  // without using up time, so the next 0.1 s is exactly half of it.
  anim->Step(0.0f);
  anim->Step(0.1f);  // half of the 0.2 s fade from Idle (y 0.35) to Run (z 2)
  EXPECT_NEAR(body->localPosition().z, 1.0f, 1e-4);
  // The fade has now had 0.25 s of its 0.2 s, so the pose is Run's alone. Run's keys are constant,
  // which makes the exact time within the motion irrelevant.
  anim->Step(0.15f);
  EXPECT_EQ(anim->currentStateName(), "Run");
  EXPECT_NEAR(body->localPosition().z, 2.0f, 1e-5);
  EXPECT_NEAR(body->localPosition().y, 0.0f, 1e-5);
}

// Lets engine frames drive the animator instead of Step, and uses the Respawn trigger as the sign
// of whether conditions were evaluated.
TEST_F(AnimatorTest, RunsInUpdateOnlyWhileEnabled) {
  anim->SetTrigger("Respawn");
  anim->SetEnabled(false);
  Frames(5);
  EXPECT_TRUE(anim->GetTrigger("Respawn")) << "a disabled animator evaluates nothing";
  anim->SetEnabled(true);
  // One frame is enough: the trigger survived the disabled time and is taken at once. The model is
  // still in Idle, so this also shows that Any to Idle may re-enter the current state when
  // canTransitionToSelf is left out.
  Frames(1);
  EXPECT_FALSE(anim->GetTrigger("Respawn"));
  // The second argument is a normalized time, not seconds: 0.5 s into the 0.4 s Land motion would
  // be past its end.
  anim->Play("Land", 0.5f);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f, 1e-5);
}

TEST_F(AnimatorTest, WrongNamesWarnAndChangeNothing) {
  // Must exist before the calls below, since it is what their warnings are read from.
  Log::Capture cap;
  anim->SetTrigger("Jump");
  anim->SetFloat("IsGround", 1.0f);  // a bool set as a float
  anim->Play("Nowhere");
  EXPECT_TRUE(LogMentions(cap, LogLevel::Warning, "Jump"));
  EXPECT_TRUE(LogMentions(cap, LogLevel::Warning, "IsGround"));
  EXPECT_TRUE(LogMentions(cap, LogLevel::Warning, "Nowhere"));
  EXPECT_TRUE(anim->GetBool("IsGround"));
  EXPECT_EQ(anim->currentStateName(), "Idle");
  EXPECT_FALSE(anim->HasParameter("Jump"));
}

// Each description holds one fault. Parsing must fail, and the error must contain the given
// fragment, so rewording a parser message can break a case here.
TEST_F(AnimatorTest, BadDescriptionsAreRefusedWithTheReason) {
  struct Case {
    const char* json;
    const char* reason;
  } cases[] = {
      {R"({"states": []})", "no states"},
      {R"({"states": [{"name": "A"}], "defaultState": "B"})", "defaultState"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "C", "hasExitTime": true}]})",
       "unknown state C"},
      {R"({"states": [{"name": "A"}], "transitions": [{"to": "A"}]})", "neither conditions nor exit time"},
      {R"({"parameters": [{"name": "T", "type": "Trigger"}], "states": [{"name": "A"}],
          "transitions": [{"to": "A", "conditions": [{"parameter": "T", "mode": "Greater"}]}]})",
       "does not fit"},
      {R"({"parameters": [{"name": "F", "type": "Float"}], "states": [{"name": "A"}],
          "transitions": [{"to": "A", "conditions": [{"parameter": "F", "mode": "Equals"}]}]})",
       "Equals"},
      {R"({"states": [{"name": "A"}], "transitions": [{"to": "A", "conditions": [{"parameter": "X"}]}]})",
       "unknown parameter X"},
      {R"({"states": [{"name": "A", "motion": {"curves": [{"property": "colour", "keys": [[0,1,1,1]]}]}}]})", "colour"},
      {R"({"states": [{"name": "A", "motion": {"curves": [{"property": "position", "keys": [[0,1]]}]}}]})",
       "[time, x, y, z]"},
      {R"({"states": [{"name": "A"}, {"name": "A"}]})", "state A declared twice"},
      {R"({"parameters": [{"name": "P", "type": "Int"}, {"name": "P", "type": "Bool"}], "states": [{"name": "A"}]})",
       "parameter P declared twice"},
      {R"({"parameters": [{"name": "P", "type": "Vector"}], "states": [{"name": "A"}]})",
       "parameter type: unknown value \"Vector\""},
      {R"({"states": [{"name": "A", "motion": {"length": 0}}]})", "state A: motion length must be positive"},
      {R"({"states": [{"name": "A", "motion": {"curves": [{"property": "scale", "keys": []}]}}]})",
       "state A: a curve without keys"},
      {R"({"parameters": [{"name": "T", "type": "Trigger"}], "states": [{"name": "A"}],
          "transitions": [{"to": "A", "conditions": [{"parameter": "T", "mode": "IfNot"}]}]})",
       "trigger T can only be tested with If"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})",
       "transition A -> A has neither conditions nor exit time"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "B", "to": "A", "hasExitTime": true}]})",
       "transition from unknown state B"},
  };
  for (auto& c : cases) {
    // Declared inside the loop so that text left by one case cannot satisfy the next.
    std::string err;
    // A non-fatal check, so one wrong case does not hide the results of those after it.
    EXPECT_FALSE(AnimatorController::FromJson(nlohmann::json::parse(c.json), err)) << c.json;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.json << " -> " << err;
  }
  // In a prefab the animator survives without a controller and says why.
  Log::Capture cap;
  // The same fault as the first case, now met while a prefab is built: creation goes on, and the
  // log carries both the reason and the prefab's path.
  GameObject* go = Instantiate(Prefab::FromJson(
      nlohmann::json::parse(R"({"name": "M", "components": [{"type": "Animator", "states": []}]})"), "Test/M"));
  EXPECT_FALSE(go->GetComponent<Animator>()->controller());
  EXPECT_TRUE(LogMentions(cap, "no states"));
  EXPECT_TRUE(LogMentions(cap, "Test/M"));
}

}  // namespace
}  // namespace sg::test
