/*
 * Turns the current difficulty into a preset and fades the world's look to it. Three watchers set
 * up in Start form the chain: a new difficulty picks currentSettingIndex, a new index fills one of
 * two slots (the fields ending in 0 and 1) and starts a coroutine that moves blend, and a new
 * blend value mixes the slots into fog, ambient light, main light and sky. Since the links are
 * plain fields, changing the index or blend from elsewhere drives the rest as well. direction
 * tells which slot was filled last, and blend 0 shows slot 0 while blend 1 shows slot 1.
 */
#include "game/world/EnvironmentController.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/texture.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
#include "engine/time/routine.h"
#include "game/audio/SoundController.h"
#include "game/util/Format.h"
#include "game/util/TweenPlay.h"
#include "game/world/BlockController.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ObjectScrollController.h"
#include "game/world/SkyComponents.h"

namespace sg {

SG_REGISTER_COMPONENT(EnvironmentController);

namespace {

// Strict digit ranges: "1-3,7". Unlike the lenient reader of resource names,
// a preset with anything else in it is refused whole, so a typo cannot quietly
// give it the wrong levels.
bool ParseStrictRange(std::string_view text, std::vector<int>& out) {
  // Values are added as the parts are read, so a refusal can leave some behind; ValidateSettings
  // empties the list in that case.
  out.clear();
  size_t i = 0;
  auto skipSpaces = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  auto number = [&](int& v) {
    skipSpaces();
    size_t start = i;
    if (i < text.size() && text[i] == '-') ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    auto r = std::from_chars(text.data() + start, text.data() + i, v);
    // Rejects a missing number, a lone '-', and a value too large for int, which from_chars
    // reports through ec.
    bool ok = i > start && r.ec == std::errc() && r.ptr == text.data() + i;
    skipSpaces();
    return ok;
  };
  if (text.find_first_not_of(' ') == std::string_view::npos) return false;
  while (true) {
    int a = 0;
    if (!number(a)) return false;
    int b = a;
    // A '-' after a number marks a range, while number() takes a leading one as a minus sign:
    // "-2--1" gives -2 and -1. A falling range such as "3-1" is refused.
    if (i < text.size() && text[i] == '-') {
      ++i;
      if (!number(b) || b < a) return false;
    }
    // Caps how far one range can fill the list. The arithmetic is in long long because b - a can
    // exceed int, and so can ++v when b is the largest int.
    if (static_cast<long long>(b) - a > 100000) return false;
    for (long long v = a; v <= b; ++v) out.push_back(static_cast<int>(v));
    if (i == text.size()) return true;
    if (text[i] != ',') return false;
    // A comma calls for another number, so "1," fails on the next pass.
    ++i;
  }
}

// t is not clamped: a value outside 0 to 1 carries the colour past its ends.
Color Lerp(const Color& a, const Color& b, float t) {
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

bool EnvironmentSettings::Covers(int level) const {
  if (!valid) return false;
  for (int v : levels)
    if (v == level) return true;
  return false;
}

std::string EnvironmentSettings::SkyName() const {
  size_t slash = skyCube.find_last_of('/');
  return slash == std::string::npos ? skyCube : skyCube.substr(slash + 1);
}

void EnvironmentController::ReadFields(FieldReader& r) {
  r.Field("scrollController", scrollController);
  r.Field("applyGameDifficulty", applyGameDifficulty);
  r.Field("currentSettingIndex", currentSettingIndex);
  r.Field("direction", direction);
  r.Field("rainEffectPrefab", rainEffectPrefab);
  r.Field("blend", blend);
  r.Field("blendDuration", blendDuration);
  r.Raw("blendEaseType", [this, &r](const nlohmann::json& j) {
    if (auto e = EaseFromName(j.get<std::string>())) blendEaseType = *e;
    else r.Warn("unknown ease " + j.get<std::string>());
  });
  r.Field("fogColor0", fogColor0);
  r.Field("fogColor1", fogColor1);
  r.Field("lightColor0", lightColor0);
  r.Field("lightColor1", lightColor1);
  r.Field("ambientColor0", ambientColor0);
  r.Field("ambientColor1", ambientColor1);
  r.Field("skyColor0", skyColor0);
  r.Field("skyColor1", skyColor1);
  r.Field("environmentLight", environmentLight);
  r.Raw("settings", [this, &r](const nlohmann::json& j) {
    settings.clear();
    if (!j.is_array()) {
      r.Warn("settings: expected a list of presets");
      return;
    }
    for (const auto& e : j) {
      // An entry that is not an object still takes its place in the list, so later presets keep
      // their index. Its range stays empty, which ValidateSettings marks invalid, and OnDifficulty
      // then passes over it.
      EnvironmentSettings s;
      if (e.is_object()) {
        if (auto it = e.find("difficultyNumbers"); it != e.end() && it->is_string()) s.difficultyNumbers = *it;
        auto color = [&](const char* name, Color& c) {
          if (auto it = e.find(name); it != e.end()) c = FieldReader::ToColor(*it);
        };
        color("lightColor", s.lightColor);
        color("ambientColor", s.ambientColor);
        color("fogColor", s.fogColor);
        color("skyColor", s.skyColor);
        if (auto it = e.find("skyCube"); it != e.end() && it->is_string()) s.skyCube = *it;
      }
      settings.push_back(std::move(s));
    }
    ValidateSettings();
    parsed_ = true;
  });
}

void EnvironmentController::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const EnvironmentController&>(other);
  scrollController = o.scrollController;
  applyGameDifficulty = o.applyGameDifficulty;
  currentSettingIndex = o.currentSettingIndex;
  direction = o.direction;
  rainEffectPrefab = o.rainEffectPrefab;
  blend = o.blend;
  blendDuration = o.blendDuration;
  blendEaseType = o.blendEaseType;
  fogColor0 = o.fogColor0, fogColor1 = o.fogColor1;
  lightColor0 = o.lightColor0, lightColor1 = o.lightColor1;
  ambientColor0 = o.ambientColor0, ambientColor1 = o.ambientColor1;
  skyColor0 = o.skyColor0, skyColor1 = o.skyColor1;
  environmentLight = o.environmentLight;
  settings = o.settings;
  // The copied presets bring their parsed levels along, so the flag comes too and Start does not
  // parse them again.
  parsed_ = o.parsed_;
}

void EnvironmentController::ValidateSettings() {
  for (size_t i = 0; i < settings.size(); ++i) {
    EnvironmentSettings& s = settings[i];
    s.valid = ParseStrictRange(s.difficultyNumbers, s.levels);
    if (!s.valid) {
      s.levels.clear();
      Log::Error(Format("environment preset {0}: bad difficulty range \"{1}\", skipped", static_cast<int>(i),
                        s.difficultyNumbers));
    }
  }
}

GameObject* EnvironmentController::rainEffect() const { return rain_.get(); }
SkyBoxController* EnvironmentController::skyBox() const { return skyBox_.get(); }

// Only moves the index; the watcher set up in Start does the rest. It stops at the last preset:
// with three, index 2 stays 2.
void EnvironmentController::NextCurrentSettings() {
  if (settings.empty()) return;
  currentSettingIndex = std::min(currentSettingIndex + 1, static_cast<int>(settings.size()) - 1);
}

// Stops at -1, which stands for no preset; OnSettingIndex ignores it, so the look stays as it was.
void EnvironmentController::PrevCurrentSettings() {
  if (settings.empty()) return;
  currentSettingIndex = std::max(currentSettingIndex - 1, -1);
}

void EnvironmentController::Awake() {
  if (!scrollController) scrollController = gameObject()->GetComponentInChildren<ObjectScrollController>(true);
}

void EnvironmentController::Start() {
  line_.reserve(64);
  // A list set in code (tests, tools) has not been through ReadFields.
  if (!parsed_) ValidateSettings();
  parsed_ = true;
  Scene* scene = Scene::Current();
  if (scene) skyBox_ = scene->FindObjectOfType<SkyBoxController>();
  // Slot 0 is where the first blend starts from, so it takes the scene's own fog and main light
  // colour before the watchers are set up.
  fogColor0 = RenderSettings::fogColor;
  if (!environmentLight) environmentLight = Light::Main();
  if (Light* l = environmentLight.get()) lightColor0 = l->color;

  if (!rainEffectPrefab.empty()) {
    Camera* cam = Camera::main();
    GameObjectManager* pool = GameObjectManager::Instance();
    Transform* parent = cam ? cam->transform() : nullptr;
    if (pool) {
      pool->CreateCache(rainEffectPrefab, 1);
      rain_ = pool->CreateGameObject(rainEffectPrefab, parent, true);
    }
    if (GameObject* r = rain_.get()) {
      // Kept hidden until OnSettingIndex meets the storm preset; from then on ShowRain only
      // switches this one object on and off.
      r->SetActive(false);
      r->GetComponentsInChildren<AudioSource>(rainSources_, true);  // room for ShowRain's list
    }
  }

  if (scene) {
    sound_ = scene->FindObjectOfType<SoundController>();
    blocks_ = scene->FindObjectOfType<BlockController>();
  }
  if (BlockController* b = blocks_.get()) blockSpawner_ = b->scrollController;

  // Later presets' skies may still be on their way (the web page fetches them
  // after its first frame); ask for them now so they are here when needed.
  for (const auto& s : settings) {
    if (s.skyCube.empty() || !Resources::Locate(s.skyCube, Cubemap::Extensions()).empty()) continue;
    // The answer can come after this component is gone or its presets have changed, so the
    // callback holds a Ref and its own copy of the path.
    Ref<EnvironmentController> self = this;
    std::string path = s.skyCube;
    Resources::FetchLate(s.skyCube, ".png", [self, path](bool ok) {
      EnvironmentController* c = self.get();
      if (!ok || !c) return;
      Resources::Load<Cubemap>(path);  // decoded now, not in the frame that first shows it
      // Arrived while its preset was already showing a plain sky: put it in now.
      int i = c->currentSettingIndex;
      if (i < 0 || i >= static_cast<int>(c->settings.size()) || c->settings[i].skyCube != path) return;
      // direction 1 means the current preset went into slot 1, whose cube is "_CubeNext";
      // otherwise it is in slot 0.
      c->SetCube(c->direction == 1 ? "_CubeNext" : "_Cube", c->settings[i]);
    });
  }

  WatchEveryFixedStep(
      this, [this] { return currentSettingIndex; }, [this](const int& i) { OnSettingIndex(i); });
  WatchEveryFrame(
      this, [this] { return blend; }, [this](const float& t) { ApplyBlend(t); });
  // While applyGameDifficulty is off the watched value is INT_MIN. Switching it on therefore
  // changes the value, and the present level is applied without waiting for the next one.
  WatchEveryFixedStep(
      this, [this] { return applyGameDifficulty ? BlockDifficulty() : INT_MIN; },
      [this](const int& level) {
        if (applyGameDifficulty) OnDifficulty(level);
      });
  started_ = true;
}

void EnvironmentController::PreloadSkies() {
  // The component is passed as a parameter, not captured: the coroutine keeps its parameters
  // across a suspension, while captures would die with the temporary lambda. The loop goes by
  // index and reads the size afresh, so the list may change between frames.
  StartCoroutine([](EnvironmentController* self) -> Routine {
    for (size_t i = 0; i < self->settings.size(); ++i) {
      const std::string& path = self->settings[i].skyCube;
      if (path.empty() || Resources::Locate(path, Cubemap::Extensions()).empty()) continue;
      Resources::Load<Cubemap>(path);
      co_await NextFrame();
    }
  }(this));
}

// Falls back to the block controller's own reference when it was not yet set as Start cached it.
// -1 means there is no spawner.
int EnvironmentController::BlockDifficulty() const {
  if (ObjectScrollController* s = blockSpawner_.get()) return s->currentDifficulty;
  if (BlockController* b = blocks_.get())
    if (ObjectScrollController* s = b->scrollController.get()) return s->currentDifficulty;
  return -1;
}

// The loop runs to the end, so the last preset that covers the level wins: with "1-5" and "5-9",
// level 5 picks index 1. When none covers it the index stays.
void EnvironmentController::OnDifficulty(int level) {
  for (size_t i = 0; i < settings.size(); ++i)
    if (settings[i].Covers(level)) currentSettingIndex = static_cast<int>(i);
}

void EnvironmentController::SetCube(const char* property, const EnvironmentSettings& s) {
  SkyBoxController* sky = skyBox_.get();
  if (!sky || !sky->m_SkyMat) return;
  // Stays null for an empty path or a failed load and is set all the same, so the slot does not
  // keep the sky of an earlier preset.
  std::shared_ptr<Cubemap> cube;
  if (!s.skyCube.empty()) {
    std::string error;
    cube = Resources::Load<Cubemap>(s.skyCube, &error);
    if (!cube) Log::Warning(Format("environment sky {0} missing ({1}): a plain sky instead", s.skyCube, error));
  }
  // No cube map: the sky box draws its plain colour.
  sky->m_SkyMat->SetTexture(property, cube);
}

// Leaves blend where it stopped; StartBlend takes that value as its starting point.
void EnvironmentController::StopBlend() {
  if (blendRunning_) StopCoroutine(blendRoutine_);
  blendRunning_ = false;
}

void EnvironmentController::StartBlend(float to) {
  StopBlend();
  float from = blend;
  // Scaled by the distance left, so the pace stays the same: with blendDuration 2, going from 0.25
  // to 1 takes 1.5 seconds, and turning back from 0.6 to 0 takes 1.2.
  float duration = blendDuration * std::abs(to - from);
  if (!gameObject()->activeInHierarchy()) {
    blend = to;
    return;
  }
  // Set before the coroutine starts: should it finish within that call, its own reset to false
  // must come last.
  blendRunning_ = true;
  blendRoutine_ = StartCoroutine([](EnvironmentController* self, float from, float to, float duration) -> Routine {
    co_await TweenPlay::EasedValue(from, to, duration, self->blendEaseType, [self](float v) { self->blend = v; });
    self->blendRunning_ = false;
  }(this, from, to, duration));
}

void EnvironmentController::OnSettingIndex(int index) {
  FormatTo(line_, "currentSettingIndex:{0}", index);
  Log::Info(line_);
  if (index < 0 || index >= static_cast<int>(settings.size())) return;
  const EnvironmentSettings& s = settings[index];
  // The preset for level 1 is shown at once, without a blend. The values are written out here
  // because blend may already be 0, and then its watcher sees no change and ApplyBlend does not
  // run.
  if (s.Covers(1)) {
    StopBlend();
    blend = 0;
    direction = 0;
    if (SkyBoxController* sky = skyBox_.get()) sky->m_Blend = 0;
    fogColor0 = s.fogColor, lightColor0 = s.lightColor, ambientColor0 = s.ambientColor, skyColor0 = s.skyColor;
    SetCube("_Cube", s);
    RenderSettings::ambientLight = s.ambientColor;
    RenderSettings::fogColor = s.fogColor;
    if (Light* l = environmentLight.get()) l->color = s.lightColor;
    if (SkyBoxController* sky = skyBox_.get()) sky->m_Color = s.skyColor;
  } else if (direction == 1) {
    // The slots take turns: after a level 1 preset in slot 0, the next goes to slot 1 with blend
    // moving to 1, and the one after to slot 0 with blend moving back to 0. After a finished blend
    // the slot being filled has no weight, so overwriting it does not show.
    direction = 0;
    fogColor0 = s.fogColor, lightColor0 = s.lightColor, ambientColor0 = s.ambientColor, skyColor0 = s.skyColor;
    SetCube("_Cube", s);
    StartBlend(0);
  } else {
    direction = 1;
    fogColor1 = s.fogColor, lightColor1 = s.lightColor, ambientColor1 = s.ambientColor, skyColor1 = s.skyColor;
    SetCube("_CubeNext", s);
    StartBlend(1);
  }
  std::string_view cube = s.skyCube;
  // With no '/' find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is compared.
  // The view spares the string that SkyName() would make.
  bool storm = cube.substr(cube.find_last_of('/') + 1) == kStormSky;
  ShowRain(storm);
}

void EnvironmentController::ShowRain(bool on) {
  GameObject* r = rain_.get();
  if (!r) return;
  if (on) {
    SoundController* sc = sound_.get();
    // Read anew each time the rain comes on, and applied before the object is activated, so a
    // source that plays on activation already has the right mute. Without a sound controller the
    // rain is heard.
    bool mute = sc && !sc->enableSoundEffect;
    rainSources_.clear();
    r->GetComponentsInChildren<AudioSource>(rainSources_, true);
    for (AudioSource* a : rainSources_) a->SetMute(mute);
  }
  r->SetActive(on);
}

// Mixes the two slots without changing them: fog red going from 0.2 to 1.0 gives 0.4 at t 0.25.
// The light and the sky box are optional and skipped when absent.
void EnvironmentController::ApplyBlend(float t) {
  RenderSettings::fogColor = Lerp(fogColor0, fogColor1, t);
  RenderSettings::ambientLight = Lerp(ambientColor0, ambientColor1, t);
  if (Light* l = environmentLight.get()) l->color = Lerp(lightColor0, lightColor1, t);
  if (SkyBoxController* sky = skyBox_.get()) {
    sky->m_Color = Lerp(skyColor0, skyColor1, t);
    sky->m_Blend = t;
  }
}

}  // namespace sg
