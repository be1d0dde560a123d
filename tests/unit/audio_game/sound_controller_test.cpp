/*
 * Drives SoundController through its public calls and reads the effect from the audio sources, the
 * mixer's voice count, the log and the stored preferences. Most tests build a controller by hand
 * with Make() on a null audio device and step frames to move time on; the last one uses the
 * controller in the game's main scene. Voice counts include the music, so tests that count voices
 * stop it first. Changed switches reach the sources and the preferences at the next frame, which
 * is why a Frames(1) follows each such change. Two tests also count allocations around single
 * calls, since sounds are triggered during play.
 */
#include "game/audio/SoundController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/app/prefs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "platform/audio.h"
#include "support/alloc_counter.h"
#include "support/engine_fixture.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

// The keys callers use and the sounds they must reach, written out independently of the code's table.
struct Expected {
  const char* key;
  const char* path;
  // Loops are exempt from the one-second cap on effect length; nothing else depends on this flag.
  bool loops;
};
// "ground" and "groundb" name the same file on purpose: the first test expects both keys to return
// one shared clip.
const Expected kExpected[] = {
    {"uibutton", "Sound/Effect/lumetta_Button_01", false},
    {"gamestart", "Sound/Effect/lumetta_StartPlay", false},
    {"gameover", "Sound/Effect/lumetta_Death_01", false},
    {"grounda", "Sound/Effect/lumetta_land_combo", false},
    {"groundb", "Sound/Effect/lumetta_land_normal", false},
    {"groundc", "Sound/Effect/lumetta_land_negative", false},
    {"ground", "Sound/Effect/lumetta_land_normal", false},
    {"booster_equip", "Sound/Effect/lumetta_Boost_Equip", false},
    {"booster_start", "Sound/Effect/lumetta_booster_start", false},
    {"booster_loop", "Sound/Effect/lumetta_booster_loop", true},
    {"speed_wind_loop", "Sound/Effect/lumetta_speed_wind_loop", true},
    {"get_gem", "Sound/Effect/lumetta_get_jewelry", false},
    {"jumpup", "Sound/Effect/lumetta_jumpup", false},
    {"character_unlock", "Sound/Effect/lumetta_Unlock", false},
    {"fireworks", "Sound/Effect/lumetta_Fireworks - Pow002", false},
};

// A controller as the scene holds it: the music and one-shot sources on child objects.
class SoundControllerTest : public EngineTest {
 protected:
  // The module has to be running before any controller wakes, because a controller starts its
  // music on waking.
  void SetUp() override {
    EngineTest::SetUp();
    audio_ = std::make_unique<AudioModule>(platform::CreateNullAudioDevice());
    audio_->Init();
    engine_.AddModule(audio_.get());
  }
  void TearDown() override {
    // The engine holds only a raw pointer to the module, so it is taken out first. The module
    // itself is freed last, after the scene that plays through it.
    engine_.RemoveModule(audio_.get());
    EngineTest::TearDown();
    audio_.reset();
  }

  SoundController* Make() {
    GameObject* go = GameObject::Create("Services");
    // On an active object AddComponent would wake the controller at once, with no sources set, and
    // it would make its own with warnings, as the bare controller further down does.
    go->SetActive(false);  // wakes once its sources are set, as a scene's objects do
    auto* sc = go->AddComponent<SoundController>();
    // Each pair joins a child's name to the address of the controller field that is to receive its
    // source.
    for (auto [name, field] :
         {std::pair{"BGM", &sc->bgmAudioSource}, std::pair{"SoundEffect", &sc->soundEffectAudioSource}}) {
      auto* s = GameObject::Create(name, go->transform())->AddComponent<AudioSource>();
      // With this off, any music heard after activation was started by the controller and not by
      // the source itself.
      s->playOnAwake = false;
      *field = s;
    }
    go->SetActive(true);
    return sc;
  }
  // With the music stopped and no loop started, every voice is a one-shot.
  static int OneShotVoices() { return Audio::mixer().activeVoices(); }

  std::unique_ptr<AudioModule> audio_;
};

TEST_F(SoundControllerTest, EveryKeyLoadsItsSoundFromTheContentAndTheMusicLoops) {
  SoundController* sc = Make();
  for (const Expected& e : kExpected) {
    std::shared_ptr<AudioClip> clip = sc->GetClip(e.key);
    ASSERT_TRUE(clip) << e.key;
    EXPECT_EQ(clip->path(), e.path) << e.key;
    EXPECT_GT(clip->length(), 0.05f) << e.key;
    if (!e.loops) {
      EXPECT_LE(clip->length(), 1.0f) << e.key << ": an effect stays short";
    }
  }
  // Compares pointers: the two keys share one loaded clip and not two equal copies.
  EXPECT_EQ(sc->GetClip("ground"), sc->GetClip("groundb")) << "one shared sound";
  EXPECT_FALSE(sc->GetClip("nope"));

  AudioSource* music = sc->bgmAudioSource.get();
  ASSERT_TRUE(music->clip());
  EXPECT_EQ(music->clip()->path(), "Sound/BGM/BGM_Lumetta");
  EXPECT_GE(music->clip()->length(), 30.0f);
  EXPECT_TRUE(music->loop());
  EXPECT_TRUE(music->isPlaying()) << "the music starts with the controller";
  EXPECT_EQ(SoundController::Instance(), sc);
}

// The gap rule is 0.01 s of game time. A gap of 5 ms falls under it and the call is dropped; one
// 60 Hz frame is about 16.7 ms and passes.
TEST_F(SoundControllerTest, OneShotsCloserThanAHundredthOfASecondPlayOnlyTheFirst) {
  struct Case {
    const char* name;
    double gap;  // game seconds between the two calls; 0 = the same frame
    bool secondPlays;
  } cases[] = {
      {"same frame", 0, false},
      {"5 ms later", 0.005, false},
      {"next frame at 60 Hz", 1.0 / 60, true},
  };
  for (const Case& c : cases) {
    SoundController* sc = Make();
    sc->StopBGM();
    Frames(30);  // past any earlier case
    Log::Capture log;
    const int before = OneShotVoices();
    sc->PlayOneShot("grounda");
    // Runs a single frame that lasts exactly the gap, so the distance between the two calls does
    // not depend on the usual frame length.
    if (c.gap > 0) Frames(1, c.gap);
    sc->PlayOneShot("get_gem");
    // The first sound is still active after the gap, since the effects last longer than 0.05 s, so
    // two voices mean that the second call played. A dropped call logs the name of its clip, not
    // the key.
    EXPECT_EQ(OneShotVoices() - before, c.secondPlays ? 2 : 1) << c.name;
    EXPECT_EQ(log.Count("PlayOneShot Skip, clipName:lumetta_get_jewelry"), c.secondPlays ? 0 : 1) << c.name;
    scene().DestroyImmediate(sc->gameObject());
  }
}

// The gap is measured in game time, which stands still at scale 0: however many frames pass, each
// later call is zero seconds after the first and is dropped.
TEST_F(SoundControllerTest, WhileTimeStandsStillOnlyTheFirstOneShotPlaysAndDelaysRunInRealTime) {
  SoundController* sc = Make();
  sc->StopBGM();
  Frames(5);
  Time::SetTimeScale(0);
  Frames(1);
  Log::Capture log;
  sc->PlayOneShot("uibutton");
  EXPECT_EQ(OneShotVoices(), 1);
  for (int i = 0; i < 3; ++i) {
    Frames(10);
    sc->PlayOneShot("uibutton");
  }
  EXPECT_EQ(log.Count("PlayOneShot Skip, clipName:lumetta_Button_01"), 3);

  // A delayed one-shot waits in real time: asked for before the pause, it plays and ends inside it.
  Time::SetTimeScale(1);
  // One running frame moves game time on by about 17 ms, past the gap rule; without it the delayed
  // call below would be dropped like the three before it.
  Frames(1);
  sc->PlayOneShot("uibutton", 0.5f);  // 0.09 s long
  Time::SetTimeScale(0);
  // The sound waits from 0 to 0.5 s and ends near 0.59 s of real time. The checks at 0.3 s and 0.8
  // s fall on either side, and had the delay followed game time it would never have ended.
  Frames(18);  // 0.3 s: still waiting
  EXPECT_TRUE(sc->soundEffectAudioSource->isPlaying());
  Frames(30);  // 0.8 s: played and over
  EXPECT_FALSE(sc->soundEffectAudioSource->isPlaying());
  Time::SetTimeScale(1);
}

TEST_F(SoundControllerTest, SwitchingEffectsOffMutesAPlayingLoopThatRunsOnAndIsHeardWhereItIs) {
  SoundController* sc = Make();
  sc->Play("booster_loop");
  // A loop gets its source when first played, so this lookup only works after Play().
  AudioSource* loop = sc->LoopSource("booster_loop");
  ASSERT_TRUE(loop);
  EXPECT_TRUE(loop->loop());
  Frames(15);
  const float at = loop->time();
  EXPECT_GT(at, 0.2f);

  sc->enableSoundEffect = false;
  Frames(1);
  EXPECT_TRUE(loop->mute());
  EXPECT_TRUE(sc->soundEffectAudioSource->mute());
  EXPECT_FALSE(sc->bgmAudioSource->mute()) << "music has its own switch";
  // The default of -1 tells "stored as off" from "never stored".
  EXPECT_EQ(PlayerPrefs::GetInt("settings.enable_soundeffect", -1), 0);
  // By now 28 frames, about 0.47 s, have played since the start. Comparing with the earlier time
  // works only while the loop has not wrapped, so its clip must be longer than this stretch.
  Frames(12);
  EXPECT_TRUE(loop->isPlaying());
  EXPECT_GT(loop->time(), at) << "muted, it runs on";

  // The new source has to pick up the current switch when it is made; waiting for the next change
  // would leave it audible while effects are off.
  sc->Play("speed_wind_loop");  // made while off: made muted
  EXPECT_TRUE(sc->LoopSource("speed_wind_loop")->mute());

  sc->enableSoundEffect = true;
  Frames(1);
  EXPECT_FALSE(loop->mute());
  EXPECT_FALSE(sc->LoopSource("speed_wind_loop")->mute());
  EXPECT_GT(loop->time(), at) << "heard where it is, not from the start";
  EXPECT_EQ(PlayerPrefs::GetInt("settings.enable_soundeffect", -1), 1);
}

TEST_F(SoundControllerTest, SwitchesStartOnAreStoredOnChangeAndReadAtTheNextStart) {
  SoundController* sc = Make();
  EXPECT_TRUE(sc->enableBGM);
  EXPECT_TRUE(sc->enableSoundEffect);
  // Even untouched defaults are written on the first frame, so both keys exist from then on.
  Frames(1);
  EXPECT_EQ(PlayerPrefs::GetInt("settings.enable_bgm", -1), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("settings.enable_soundeffect", -1), 1);

  sc->enableBGM = false;
  Frames(1);
  EXPECT_TRUE(sc->bgmAudioSource->mute());
  EXPECT_TRUE(sc->bgmAudioSource->isPlaying()) << "muted, not stopped";
  EXPECT_FALSE(sc->soundEffectAudioSource->mute());

  // The next program start: the preferences come back from their file.
  PlayerPrefs::Save();
  // Saving, destroying the controller and loading again makes the values come from the file, so
  // nothing the old controller held in memory can pass for stored state.
  const std::string file = PlayerPrefs::file();
  scene().DestroyImmediate(sc->gameObject());
  PlayerPrefs::Load(file);
  SoundController* next = Make();
  EXPECT_FALSE(next->enableBGM);
  EXPECT_TRUE(next->enableSoundEffect);
  EXPECT_TRUE(next->bgmAudioSource->mute()) << "muted from its first sample, before any frame";
  EXPECT_TRUE(next->bgmAudioSource->isPlaying());
  next->enableBGM = true;
  Frames(1);
  EXPECT_FALSE(next->bgmAudioSource->mute());
  EXPECT_EQ(PlayerPrefs::GetInt("settings.enable_bgm", -1), 1);
}

TEST_F(SoundControllerTest, DelayedLoopStartsLaterAndASecondPlayRestartsTheSameSource) {
  SoundController* sc = Make();
  sc->Play("booster_loop", 3);
  AudioSource* loop = sc->LoopSource("booster_loop");
  ASSERT_TRUE(loop);
  // 170 frames are 2.83 s, just short of the 3 s delay. 30 more make 3.33 s, so 0.33 s of the loop
  // has played.
  Frames(170);  // 2.83 s
  EXPECT_TRUE(loop->isPlaying()) << "waiting counts as playing";
  EXPECT_EQ(loop->time(), 0.0f) << "not started yet";
  Frames(30);  // 3.33 s
  EXPECT_NEAR(loop->time(), 0.33f, 0.03f);

  std::vector<AudioSource*> sources;
  // Looks only at the controller's own object, where loop sources are added; the music and
  // one-shot sources sit on children.
  sc->gameObject()->GetComponents(sources);
  const size_t count = sources.size();
  sc->Play("booster_loop", 0);
  EXPECT_EQ(sc->LoopSource("booster_loop"), loop);
  sources.clear();
  sc->gameObject()->GetComponents(sources);
  EXPECT_EQ(sources.size(), count) << "no second source";
  // Six frames are 0.1 s. Had the running loop simply continued, it would stand near 0.43 s.
  Frames(6);
  EXPECT_NEAR(loop->time(), 0.1f, 0.03f) << "from the beginning";

  Log::Capture log;
  sc->Stop("booster_loop");
  EXPECT_FALSE(loop->isPlaying());
  EXPECT_TRUE(log.Contains("Stop Sound:booster_loop"));
}

// A switch needs a clip, one that differs from the current clip, and a volume above 0.01; exactly
// 0.01 is still refused. A refused call changes neither volume, pitch nor position.
TEST_F(SoundControllerTest, PlayBGMSwitchesOnlyToAnotherClipAboveTheVolumeFloor) {
  SoundController* sc = Make();
  AudioSource* music = sc->bgmAudioSource.get();
  auto original = music->clip();
  auto other = Resources::Load<AudioClip>("Sound/Test/loop_1s");
  ASSERT_TRUE(other);
  struct Case {
    const char* name;
    std::shared_ptr<AudioClip> clip;
    float volume;
    bool switches;
  } cases[] = {
      {"volume at the floor", other, 0.01f, false},
      {"volume below the floor", other, 0.001f, false},
      {"no clip", nullptr, 0.8f, false},
      {"the clip already playing", original, 0.8f, false},
      {"another clip", other, 0.6f, true},
  };
  for (const Case& c : cases) {
    // Each case starts from the original clip at volume 1 and pitch 1, so a switch in one case
    // cannot affect the next.
    music->SetClip(original);
    music->SetVolume(1);
    music->SetPitch(1);
    music->Play();
    // Moves the music off zero. Without this, being left alone and being restarted would both read
    // as time 0.
    Frames(3);
    const float at = music->time();
    // The music source is returned whether or not the switch happens, so the return value does not
    // tell a caller which it was.
    EXPECT_EQ(sc->PlayBGM(c.clip, c.volume, 1.25f), music) << c.name;
    EXPECT_EQ(music->clip(), c.switches ? other : original) << c.name;
    EXPECT_FLOAT_EQ(music->volume(), c.switches ? 0.6f : 1.0f) << c.name;
    EXPECT_FLOAT_EQ(music->pitch(), c.switches ? 1.25f : 1.0f) << c.name;
    if (c.switches) {
      EXPECT_EQ(music->time(), 0.0f) << c.name << ": plays from its start";
    } else {
      EXPECT_EQ(music->time(), at) << c.name << ": left playing where it was";
    }
  }
  sc->StopBGM();
  EXPECT_FALSE(music->isPlaying());
  sc->PlayBGM();
  EXPECT_TRUE(music->isPlaying());
  Frames(3);
  const float at = music->time();
  sc->PlayBGM();  // already playing: left alone
  EXPECT_EQ(music->time(), at);
}

TEST_F(SoundControllerTest, UnknownKeysPlayNothingAndSayNothing) {
  SoundController* sc = Make();
  // With the music silent, a voice count of 0 means that nothing at all is playing.
  sc->StopBGM();
  Log::Capture log;
  sc->PlayOneShot("nope");
  sc->Stop("nope");
  sc->Stop("booster_loop");  // known, but never started: no source yet
  EXPECT_EQ(Audio::mixer().activeVoices(), 0);
  EXPECT_TRUE(log.lines().empty());
  // Unlike PlayOneShot and Stop, Play registers a source even for an unknown key. It has no clip
  // and so uses no voice, but LoopSource finds it from then on.
  sc->Play("nope");  // a silent loop of its own
  EXPECT_EQ(Audio::mixer().activeVoices(), 0);
  ASSERT_TRUE(sc->LoopSource("nope"));
  EXPECT_FALSE(sc->LoopSource("nope")->clip());
}

TEST_F(SoundControllerTest, ADisabledOneShotSourcePlaysNothingAndAMissingOneIsMadeWithAWarning) {
  SoundController* sc = Make();
  sc->StopBGM();
  // Only the child with the one-shot source is switched off; the controller stays active and has
  // to notice by itself. AudioSource logs a warning when played while disabled, so an empty log
  // shows it was never asked.
  sc->soundEffectAudioSource->gameObject()->SetActive(false);
  Log::Capture log;
  sc->PlayOneShot("grounda");
  EXPECT_EQ(Audio::mixer().activeVoices(), 0);
  EXPECT_TRUE(log.lines().empty()) << "skipped before the source could complain";

  // Built without its sources (a broken design): it says so and still sounds.
  GameObject* bare = GameObject::Create("Bare");
  // The object is active, so the controller wakes inside AddComponent, before any source could be
  // assigned, and builds both on its own object.
  auto* own = bare->AddComponent<SoundController>();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "SoundController: no music source set on Bare; one is made there"));
  EXPECT_TRUE(
      log.Contains(LogLevel::Warning, "SoundController: no sound effect source set on Bare; one is made there"));
  ASSERT_TRUE(own->soundEffectAudioSource && own->bgmAudioSource);
  EXPECT_TRUE(own->bgmAudioSource->isPlaying());
  Frames(1);
  own->PlayOneShot("grounda");
  EXPECT_TRUE(own->soundEffectAudioSource->isPlaying());
}

// A loop made ahead is unseen until it plays (no source to find, a stop says nothing); its
// first play then adds no component and allocates nothing, and plays as one made then does.
TEST_F(SoundControllerTest, ALoopMadeAheadStaysUnseenAndItsFirstPlayAllocatesNothing) {
  SoundController* sc = Make();
  sc->enableSoundEffect = false;  // the mute is set at the first play
  Frames(1);
  sc->PrepareLoop("speed_wind_loop");
  // The second call must add nothing; the source count below is taken after both.
  sc->PrepareLoop("speed_wind_loop");
  std::vector<AudioSource*> sources;
  sc->gameObject()->GetComponents(sources);
  // Already includes the prepared source, so an unchanged count after Play() shows that this
  // source was used and no other was added.
  const size_t count = sources.size();
  EXPECT_EQ(sc->LoopSource("speed_wind_loop"), nullptr);
  {
    Log::Capture log;
    sc->Stop("speed_wind_loop");
    EXPECT_FALSE(log.Contains("Stop Sound:speed_wind_loop"));
  }
  // Only Play() stands between the two readings, so lookups and checks cannot add to the count.
  const size_t before = AllocCount();
  sc->Play("speed_wind_loop");
  EXPECT_EQ(AllocCount(), before);
  AudioSource* loop = sc->LoopSource("speed_wind_loop");
  ASSERT_TRUE(loop);
  sources.clear();
  sc->gameObject()->GetComponents(sources);
  EXPECT_EQ(sources.size(), count);
  EXPECT_TRUE(loop->isPlaying());
  EXPECT_TRUE(loop->loop());
  // The source was made ahead, but its mute follows the effects switch, which is off here, so the
  // first play must not be heard.
  EXPECT_TRUE(loop->mute());
  EXPECT_EQ(loop->clip(), sc->GetClip("speed_wind_loop"));
  sc->PrepareLoop("speed_wind_loop");  // already made: nothing new
  sources.clear();
  sc->gameObject()->GetComponents(sources);
  EXPECT_EQ(sources.size(), count);
}

TEST_F(SoundControllerTest, OneShotsAllocateNothingOnceTheClipsAreLoaded) {
  SoundController* sc = Make();
  // The keys are built as strings beforehand, so passing them by reference costs nothing inside
  // the measured part.
  const std::vector<std::string> keys = {"grounda", "groundb", "get_gem", "jumpup", "ground", "groundc"};
  // Warms up one key only. The first plays of the other five are measured, so they pass only if
  // their clips were loaded before being asked for.
  sc->PlayOneShot(keys[0]);
  Frames(2);
  size_t allocations = 0;
  // 30 rounds take each of the six keys five times. The Frames(1) at the end of a round opens the
  // gap again, so the first call of the next round plays and the second is dropped.
  for (int round = 0; round < 30; ++round) {
    const std::string& key = keys[static_cast<size_t>(round) % keys.size()];
    const size_t before = AllocCount();
    sc->PlayOneShot(key);
    sc->PlayOneShot(key);  // skipped, with its log line
    allocations += AllocCount() - before;
    Frames(1);
  }
  EXPECT_EQ(allocations, 0u);
}

// Content with no sound files: every key is known, none has its clip (a web page before its
// effects have streamed in, or a broken package).
class SoundControllerWithoutFilesTest : public SoundControllerTest {
 protected:
  // Points the fixture at an empty directory, so no sound file can be found there. The process id
  // keeps test programs running side by side apart.
  std::string contentDir() override {
    auto dir = std::filesystem::temp_directory_path() / ("sg-no-sounds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
  }
};

TEST_F(SoundControllerWithoutFilesTest, ASkippedOneShotWithoutItsClipNamesItsKeyAndAllocatesNothing) {
  SoundController* sc = Make();
  Frames(2);
  {
    // The capture keeps the lines it sees, so it lives in its own block and is gone before
    // allocations are counted.
    Log::Capture log;
    sc->PlayOneShot("character_unlock");
    sc->PlayOneShot("character_unlock");
    EXPECT_EQ(log.Count("PlayOneShot Skip, clipName:character_unlock"), 1);
  }
  size_t allocations = 0;
  for (int round = 0; round < 10; ++round) {
    Frames(1);
    // Takes the gap slot and is left out of the count; only the dropped call after it is measured.
    sc->PlayOneShot("character_unlock");
    const size_t before = AllocCount();
    // "character_unlock" has 16 characters, one more than libstdc++ stores inside a string, so
    // copying the key for the log line would show up as an allocation.
    sc->PlayOneShot("character_unlock");  // skipped: the key is a longer name than a string keeps inline
    allocations += AllocCount() - before;
  }
  EXPECT_EQ(allocations, 0u);
}

// ---- in the game's scene --------------------------------------------------------------

class SoundInSceneTest : public MainSceneTest {};

TEST_F(SoundInSceneTest, TheSceneControllerHasItsSourcesAndTheMusicPlaysFromTheStart) {
  SoundController* sc = SoundController::Instance();
  ASSERT_TRUE(sc);
  EXPECT_EQ(sc->gameObject()->name(), "Services");
  ASSERT_TRUE(sc->bgmAudioSource && sc->soundEffectAudioSource && sc->listener);
  // A controller missing its sources makes them on its own object, so sources on other objects
  // show that the scene supplied them.
  EXPECT_NE(sc->bgmAudioSource->gameObject(), sc->gameObject()) << "the design's own sources";
  EXPECT_TRUE(sc->bgmAudioSource->isPlaying());
  EXPECT_FALSE(sc->bgmAudioSource->mute());
  ASSERT_TRUE(sc->bgmAudioSource->clip());
  EXPECT_EQ(sc->bgmAudioSource->clip()->path(), "Sound/BGM/BGM_Lumetta");
  EXPECT_GT(sc->bgmAudioSource->time(), 0.0f);

  // A run is heard: the first landings play on the one-shot source.
  AudioSource* effects = sc->soundEffectAudioSource.get();
  gc->GameStart();
  // Asks repeatedly during the run because a landing sound is short: a single check afterwards
  // could come when it is already over. The limit of 600 ends the wait if no landing is heard.
  EXPECT_TRUE(RunUntil([&] { return effects->isPlaying(); }, 600)) << "no landing sound";
}

}  // namespace
}  // namespace sg::test
