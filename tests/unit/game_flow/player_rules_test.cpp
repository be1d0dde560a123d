// The avatar's rules on the real scene: the speed operations, steering,
// the fall check, landings per deck, the booster flight, the pilot.
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "engine/scene/layers.h"
#include "engine/tween/scene_tweens.h"
#include "engine/app/application.h"
#include "game/util/Format.h"
#include "game/persistence/PublicMethod.h"
#include "game/persistence/SaveFile.h"
#include "game/world/BlockController.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

// Checks how ground contacts, triggers, drags and the pilot change the avatar's speed, pitch and
// position. The contact tests build a deck or a slope, wrap one piece in a hand-made contact and
// pass it straight to the collision handlers, so the test and not the physics decides the order of
// contacts. TargetSpeed, the count of ground contacts and the global save record carry state from
// one contact to the next. Steering, falling and the pilot are checked after GameStart, and tests
// that need a flying avatar first wait until its ground count is zero.
class PlayerRulesTest : public MainSceneTest {
 protected:
  // A deck of three pieces side by side, far from the track.
  GameObject* MakeDeck(const char* name, Vector3 at) {
    GameObject* deck = GameObject::Create(name);
    deck->SetTag("Deck");
    deck->transform()->SetPosition(at);
    const char* tags[] = {"GroundC", "GroundB", "GroundA"};
    // The pieces are two units wide at x -2, 0 and 2, so their edges meet and the deck spans -3 to
    // 3. Each object is named after its tag, which lets a test compare the last touched object's
    // name with a tag.
    for (int i = 0; i < 3; ++i) {
      GameObject* piece = GameObject::Create(tags[i], deck->transform());
      piece->SetTag(tags[i]);
      piece->SetLayer(Layers::NameToLayer("Road"));
      piece->transform()->SetLocalPosition({-2.0f + 2.0f * i, 0, 0});
      piece->transform()->SetLocalScale({2, 0.5f, 8});
      piece->AddComponent<BoxCollider>();
      piece->AddComponent<MeshRenderer>();
    }
    return deck;
  }
  // Builds a contact without any physics step. The default normal points straight up, as on level
  // ground; a tilted one makes the landing pitch the avatar. The piece must not be null, since its
  // collider and transform are read here.
  static Collision Touch(GameObject* piece, Vector3 normal = {0, 1, 0}) {
    Collision c;
    c.gameObject = piece;
    c.collider = piece->GetComponent<Collider>();
    c.transform = piece->transform();
    c.contactCount = 1;
    c.contacts[0].normal = normal;
    return c;
  }
  // Returns the first child with the tag, or null when the deck has none, so callers that pass the
  // result to Touch must ask for a tag MakeDeck has used.
  GameObject* Piece(GameObject* deck, const char* tag) {
    for (Transform* t : deck->transform()->children())
      if (t->gameObject()->CompareTag(tag)) return t->gameObject();
    return nullptr;
  }
  // The booster flag and stock as the save file holds them.
  static std::pair<bool, int> Saved() {
    // Goes through the stored file instead of GameSaveFile::Data(), so it shows what was really
    // written. A missing file, a failed decryption and bad JSON all give a count of -1, which
    // cannot equal the 0 the booster test expects.
    std::optional<std::string> stored = SaveFile::LoadPDP(GameSaveFile::FILENAME);
    std::string json;
    GameSaveFile f;
    if (!stored || !PublicMethod::TryDecrypt(*stored, PublicMethod::SaveKey(), json) || !f.FromJson(json))
      return {false, -1};
    return {f.boosterMode, f.boosterCount};
  }
  // Up in the air away from the track, touching nothing.
  void Airborne() {
    player->MyRigidbody()->SetUseGravity(false);
    // The limit follows from the rows: z 300 lies in row (300 - 26) / 18 = 15, and (15 + 3) * 12 =
    // 216. Gravity is off, so the avatar stays above it however long the test runs.
    PlaceAvatar({40, -150, 300});  // above the fall line there (-216)
    // The contact with the runway ends only when frames run, hence the wait. A failed ASSERT
    // leaves just this helper, not the calling test.
    ASSERT_TRUE(RunUntil([&] { return player->collisionEnterGroundCount == 0; }, 10));
  }
  // Sets the wanted speed and the real one separately, because lowering the target is limited by
  // how fast the avatar is moving along z.
  void SetSpeeds(float target, float current) {
    player->TargetSpeed = target;
    player->MyRigidbody()->SetVelocity({0, 0, current});
  }
};

TEST_F(PlayerRulesTest, TargetSpeedScaleNeverDropsBelowArrivalOrFloor) {
  struct Case {
    float target, current, scale;
    bool basedDefault, ignoreMax;
    float expect;
  } cases[] = {
      {50, 45, -0.2f, false, false, 45},    // arriving faster than the lowered target
      {50, 30, -0.2f, false, false, 40},
      {20, 10, -0.2f, false, false, 20},    // the floor
      {99.5f, 0, 0.1f, true, false, 100},   // the ceiling
      {99.5f, 0, 0.1f, true, true, 101.5f}, // ceiling waived
      {30, 0, 0.45f, true, false, 39},
  };
  for (const Case& c : cases) {
    SetSpeeds(c.target, c.current);
    player->SetTargetSpeedScale(c.scale, c.basedDefault, c.ignoreMax);
    EXPECT_NEAR(player->TargetSpeed, c.expect, 1e-4) << c.target << " " << c.current << " " << c.scale;
  }
}

// The shift is twice the dragged share of the screen width times the full range, which is twice
// the extent. A quarter of the screen to the left at extent 5 gives 2 * 0.25 * 10 = 5 units, so 1
// becomes -4.
TEST_F(PlayerRulesTest, DragMovesAtTheGainAndClampsToTheBounds) {
  gc->GameStart();
  float w = static_cast<float>(Screen::width());
  struct Case {
    float extent, startX, dragPixels, expectX;
  } cases[] = {
      {5, 0, w / 2, 5},     // 10 units before the clamp
      {5, 0, w / 8, 2.5f},  // 2 * 1/8 * 10
      {5, 1, -w / 4, -4},   // 1 - 5
      {0, 1, w / 2, 1},     // no range: no gain and no clamp
      {6, 0, -w, -6},
  };
  for (const Case& c : cases) {
    player->movementBoundsExtendX = c.extent;
    Vector3 p = player->transform()->position();
    player->transform()->SetPosition({c.startX, p.y, p.z});
    // Leftward drags begin at the right edge and rightward ones at the left edge, which gives the
    // long drags room. Six frames then cover the whole script, release included, so no press is
    // carried into the next case.
    float from = c.dragPixels < 0 ? w - 1 : 1;
    std::string script = Format("0 mouse_down 1 {0} 500\n2 mouse_move {1} 500\n4 mouse_up 1 {1} 500\n", from,
                                from + c.dragPixels);
    PlayInput(script.c_str());
    Frames(6);
    // The clamp is exact; a contact at the runway's edge may nudge the sphere a little afterwards.
    EXPECT_NEAR(player->transform()->position().x, c.expectX, 0.02) << c.extent << " " << c.dragPixels;
  }
}

TEST_F(PlayerRulesTest, APressBeforeTheRunDoesNotSteer) {
  PlayInput(R"(
    0 touch_down 0 100 700
    3 touch_move 0 300 700
  )");
  // Script frames 0 and 1 pass before the run starts, so the press is over as an event by then.
  // The move in frame 3 falls inside the run and must find no drag to continue.
  Frames(2);
  gc->GameStart();
  Frames(4);
  EXPECT_FALSE(player->hasMouseDown);
  EXPECT_NEAR(player->transform()->position().x, 0, 1e-3);
}

// The limits fit rows 18 units long from z 26, each 12 lower than the one before, with death below
// -(row + 3) * 12: row 0 gives -36 and row 2 gives -60. The pairs of heights one unit either side
// pin each limit down.
TEST_F(PlayerRulesTest, FallCheckThreeRowsBelowTheBlockUnderTheAvatar) {
  gc->GameStart();
  struct Case {
    float z, y;
    bool dies;
  } cases[] = {
      {20, -500, false},  // before the first row: nothing
      {30, -35, false},   // row 0 (top at -12): the limit is -36
      {30, -37, true},
      {62, -59, false},   // row 2 starts at z 62: limit -60
      {62, -61, true},
  };
  for (const Case& c : cases) {
    player->isDie = false;
    // Without gravity the avatar keeps the height given by the case during the two frames, so one
    // unit of margin is enough.
    player->MyRigidbody()->SetUseGravity(false);
    PlaceAvatar({6, c.y, c.z});
    Frames(2);
    EXPECT_EQ(player->isDie.Value(), c.dies) << c.z << " " << c.y;
    // Going back to the title and starting again gives the next case a fresh run, since a case may
    // have ended this one by a death.
    gc->GotoTitle();
    gc->GameStart();
  }
}

TEST_F(PlayerRulesTest, OneLandingPerDeckWithItsSpeedChange) {
  gc->GameStart();
  GameObject* deck = MakeDeck("DeckA", {40, -400, 0});
  GameObject* other = MakeDeck("DeckB", {40, -400, 20});
  Frames(1);
  // Taken as a baseline because the avatar already stands on something; the last check adds the
  // five contacts made below to it.
  int grounded = player->collisionEnterGroundCount;  // the start runway
  int landings = 0;
  Subscription s = player->onCollisionEnterDeck.Add([&](const Collision&) { ++landings; });
  SetSpeeds(30, 0);
  player->OnCollisionEnter(Touch(Piece(deck, "GroundA")));
  // GroundA adds a tenth of the default speed, 30 + 2 = 32. GroundB on the other deck later takes
  // a fifth off the target, 32 * 0.8 = 25.6, which stays above both the current speed and the
  // floor of 20.
  EXPECT_NEAR(player->TargetSpeed, 32, 1e-4);
  player->OnCollisionEnter(Touch(Piece(deck, "GroundB")));  // same deck: nothing more
  player->OnCollisionEnter(Touch(Piece(deck, "GroundA")));
  EXPECT_EQ(landings, 1);
  EXPECT_NEAR(player->TargetSpeed, 32, 1e-4);
  player->OnCollisionEnter(Touch(Piece(other, "GroundB")));
  EXPECT_EQ(landings, 2);
  EXPECT_NEAR(player->TargetSpeed, 25.6f, 1e-4);
  EXPECT_EQ(player->currentCollisionEnterObjectName, "GroundB");
  // An outer piece drops to the base speed at once, velocity included.
  player->OnCollisionEnter(Touch(Piece(deck, "GroundC")));
  EXPECT_NEAR(player->TargetSpeed, player->defaultSpeed, 1e-4);
  EXPECT_NEAR(player->CurrentSpeed(), player->defaultSpeed, 1e-3);
  EXPECT_EQ(player->collisionEnterGroundCount, grounded + 5) << "every ground contact counts, landing or not";
}

TEST_F(PlayerRulesTest, BoosterFlightFromTheSlopeToTheNextGround) {
  gc->GameStart();
  gc->boosterSpeed = 150;
  GameSaveFile::Data().boosterCount = 1;
  GameObject* slope = GameObject::Create("Kicker");
  slope->SetTag("GroundSlope");
  slope->transform()->SetPosition({40, -400, 0});
  // The negative pitch raises the slope's forward end, which is why the launch velocity is
  // expected to have an upward part.
  slope->transform()->SetEulerAngles({-20, 0, 0});
  slope->AddComponent<BoxCollider>();
  GameObject* deck = MakeDeck("Landing", {40, -400, 40});
  Frames(1);
  int boosters = 0;
  Subscription s = player->onBooster.Add([&] { ++boosters; });
  player->OnCollisionEnter(Touch(slope));
  EXPECT_EQ(boosters, 1);
  EXPECT_TRUE(GameSaveFile::Data().boosterMode);
  EXPECT_EQ(GameSaveFile::Data().boosterCount, 0);
  // The booster speed is set directly: 150 is above the ceiling of 100 that holds for ordinary
  // speed changes.
  EXPECT_NEAR(player->TargetSpeed, 150, 1e-4);
  EXPECT_NEAR(player->MyRigidbody()->drag(), gc->boosterDrag, 1e-6);
  Vector3 v = player->MyRigidbody()->velocity();
  EXPECT_GT(v.y, 0) << "launched along the slope";
  // Saved with the flight on.
  EXPECT_EQ(Saved(), std::make_pair(true, 0));
  // While flying, a lasting contact does not set the velocity.
  player->OnCollisionStay(Touch(Piece(deck, "GroundB")));
  player->FixedUpdate();
  EXPECT_NEAR(player->MyRigidbody()->velocity().y, v.y, 1e-4);
  // The next ground of any kind ends it, removes the drag and saves again.
  player->OnCollisionEnter(Touch(Piece(deck, "GroundB")));
  EXPECT_FALSE(GameSaveFile::Data().boosterMode);
  EXPECT_EQ(player->MyRigidbody()->drag(), 0);
  EXPECT_EQ(Saved(), std::make_pair(false, 0));
}

// No booster is put in stock here, so the same kind of contact only raises the target by a fifth
// of the default speed: 30 + 4 = 34.
TEST_F(PlayerRulesTest, SlopeWithoutBoosterOnlySpeedsUp) {
  gc->GameStart();
  GameObject* slope = GameObject::Create("Kicker");
  slope->SetTag("GroundSlope");
  slope->AddComponent<BoxCollider>();
  SetSpeeds(30, 0);
  player->OnCollisionEnter(Touch(slope));
  EXPECT_NEAR(player->TargetSpeed, 34, 1e-4);
  EXPECT_FALSE(GameSaveFile::Data().boosterMode);
}

TEST_F(PlayerRulesTest, LandingStopsTheLevelOutWhereItIs) {
  gc->GameStart();
  Airborne();
  GameObject* deck = MakeDeck("DeckA", {40, -400, 0});
  Frames(1);
  // The pitch comes from the contact normal: atan(0.555 / 0.832) is about 33.69 degrees.
  player->OnCollisionEnter(Touch(Piece(deck, "GroundB"), Vector3{0, 0.832f, 0.555f}));
  EXPECT_NEAR(player->transform()->eulerAngles().x, 33.69f, 0.1f) << "pitched with the ground";
  player->OnCollisionExit(Touch(Piece(deck, "GroundB")));
  EXPECT_EQ(player->collisionEnterGroundCount, 0);
  Frames(9);  // 0.15 s of the 0.5 s level-out
  float midway = player->transform()->eulerAngles().x;
  // The bounds are wide on purpose of the check: they prove the tween is under way without
  // depending on its easing curve.
  EXPECT_LT(midway, 33.0f);
  EXPECT_GT(midway, 1.0f);
  GameObject* next = MakeDeck("DeckB", {40, -400, 20});
  // Lands on level ground in the middle of the tween. Thirty frames are a full 0.5 s, enough for a
  // tween still running to show itself.
  player->OnCollisionEnter(Touch(Piece(next, "GroundA"), Vector3{0, 1, 0}));
  Frames(30);
  EXPECT_NEAR(player->transform()->eulerAngles().x, 0, 0.1f) << "the landing's own pitch, no tween after";
  player->OnCollisionExit(Touch(Piece(next, "GroundA")));
  player->OnCollisionEnter(Touch(Piece(deck, "GroundB"), Vector3{0, 0.832f, 0.555f}));
  // Forty frames are about 0.67 s, longer than a whole level-out. Had the tween begun by the last
  // exit survived this landing, the pitch would have reached 0.
  Frames(40);
  EXPECT_NEAR(player->transform()->eulerAngles().x, 33.69f, 0.1f) << "a cancelled level-out does not resume";
}

TEST_F(PlayerRulesTest, SpeedUpTriggerAddsAndLogs) {
  gc->GameStart();
  GameObject* strip = GameObject::Create("Strip");
  strip->SetTag("SpeedUp");
  auto* box = strip->AddComponent<BoxCollider>();
  box->SetIsTrigger(true);
  SetSpeeds(30, 0);
  Log::Capture cap;
  player->OnTriggerEnter(box);
  // The strip adds 0.45 of the default speed: 30 + 9 = 39.
  EXPECT_NEAR(player->TargetSpeed, 39, 1e-4);
  EXPECT_TRUE(cap.Contains("OnTriggerEnter, name:Strip"));
}

TEST_F(PlayerRulesTest, PilotAimsAtTheCentrePieceOfTheNearestRow) {
  gc->GameStart();
  // A row just ahead: base pieces at x -1 and 1, the centre at 0.5.
  GameObject* row = GameObject::Create("Row");
  row->SetTag("Deck");
  struct P {
    const char* tag;
    float x, width;
  } pieces[] = {{"GroundB", -1.25f, 1.5f}, {"GroundA", 0.5f, 0.5f}, {"GroundB", 1.5f, 1.5f}};
  // The centre piece spans x 0.25 to 0.75 and the base pieces lie either side, so an aim of 0.5
  // matches the centre of that piece alone. All lie at z 301 to 305, ahead of the avatar at 300.
  for (const P& p : pieces) {
    GameObject* g = GameObject::Create(p.tag, row->transform());
    g->SetTag(p.tag);
    g->SetLayer(Layers::NameToLayer("Road"));
    g->transform()->SetPosition({p.x, -160, 303});
    g->transform()->SetLocalScale({p.width, 0.5f, 4});
    g->AddComponent<BoxCollider>();
  }
  Physics::SyncTransforms();
  // The pilot leaves the avatar alone while the ground count is above zero, so it has to be off
  // the runway before the step.
  Airborne();
  PlaceAvatar({-4, -155, 300});
  player->AutoPlayStep(0.02f);
  ASSERT_FALSE(player->autoPlayTransformList.empty());
  EXPECT_NEAR(player->autoPlayPositionX, 0.5f, 1e-4);
  // One step of 0.02 s closes a fifth of the gap to the aim: from -4 towards 0.5 that is 0.9,
  // ending at -3.1.
  EXPECT_NEAR(player->transform()->position().x, -4 + (0.5f + 4) * 0.2f, 1e-3);
  // Nothing below any more: it keeps heading for the last aim.
  Destroy(row);
  Frames(1);
  Physics::SyncTransforms();
  PlaceAvatar({-2, -155, 300});
  player->AutoPlayStep(0.02f);
  EXPECT_TRUE(player->autoPlayTransformList.empty());
  EXPECT_NEAR(player->autoPlayPositionX, 0.5f, 1e-4);
}

// The pilot takes over only beyond z 20, so 20 itself is still the player's. The input cases use z
// 300 with the mode on, which leaves the touch or button as the sole reason to hand over.
TEST_F(PlayerRulesTest, PilotHandsOverNearTheStartAndToAnyTouchOrHeldButton) {
  gc->GameStart();
  struct Case {
    const char* name;
    bool autoPlay;
    float z;
    const char* input;  // held from the frame before the check
    bool pilot;
  } cases[] = {
      {"on, past the start", true, 20.5f, "", true},
      {"on, at z 20", true, 20, "", false},
      {"on, behind the start", true, 5, "", false},
      {"off", false, 300, "", false},
      {"a finger on the screen", true, 300, "0 touch_down 0 200 400", false},
      {"the mouse button held", true, 300, "0 mouse_down 1 200 400", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gc->autoPlayMode = c.autoPlay;
    if (*c.input) {
      PlayInput(c.input);
      Frames(2);
    }
    PlaceAvatar({0, -150, c.z});
    EXPECT_EQ(player->AutoPlayTakesStep(), c.pilot);
    // Releases what the case pressed, with the matching kind of event; otherwise the finger or
    // button would still be down in the next case.
    if (*c.input) {
      PlayInput(std::string(c.input).find("touch") != std::string::npos ? "0 touch_up 0 200 400"
                                                                        : "0 mouse_up 1 200 400");
      Frames(2);
    }
  }
  gc->autoPlayMode = false;
}

TEST_F(PlayerRulesTest, PilotLeavesGroundedStepsAlone) {
  gc->GameStart();
  // Set by hand to stand for ground contact. In the air, with nothing below, the step towards 2
  // would move the avatar a fifth of 5 units, from -3 to -2.
  player->collisionEnterGroundCount = 1;
  PlaceAvatar({-3, -155, 300});
  player->autoPlayPositionX = 2;
  player->AutoPlayStep(0.02f);
  EXPECT_NEAR(player->transform()->position().x, -3, 1e-5);
  player->collisionEnterGroundCount = 0;
}

// Calls the controller's contact handler directly, so no run is needed. The special pad shows both
// blocks and puts the cloud at the player's CloudPoint, a bonus piece leaves them up, and a plain
// piece hides both.
TEST_F(PlayerRulesTest, BonusBlocksFollowASpecialPadUntilAnOrdinaryContact) {
  auto* bonus = scene().FindObjectOfType<BonusBlockController>();
  ASSERT_NE(bonus, nullptr);
  GameObject* cloud = bonus->cloudBlockGo.get();
  GameObject* gold = bonus->bonusBlockGo.get();
  ASSERT_TRUE(cloud && gold);
  EXPECT_FALSE(cloud->activeSelf());
  auto make = [](const char* tag) {
    GameObject* g = GameObject::Create(tag);
    g->SetTag(tag);
    g->AddComponent<BoxCollider>();
    return g;
  };
  GameObject* special = make("GroundSpecial");
  GameObject* bonusPiece = make("GroundBonus");
  GameObject* plain = make("GroundB");
  bonus->OnPlayerCollisionEnter(Touch(special));
  EXPECT_TRUE(cloud->activeSelf() && gold->activeSelf());
  Vector3 cloudPoint = Finder::Find("player/CloudPoint")->transform()->position();
  EXPECT_NEAR(Vector3::Distance(cloud->transform()->position(), cloudPoint), 0, 1e-3);
  bonus->OnPlayerCollisionEnter(Touch(bonusPiece));
  EXPECT_TRUE(cloud->activeSelf() && gold->activeSelf());
  bonus->OnPlayerCollisionEnter(Touch(plain));
  EXPECT_FALSE(cloud->activeSelf() || gold->activeSelf());
}

}  // namespace
}  // namespace sg::test
