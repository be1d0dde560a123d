// The look of the world by difficulty: fog, ambient light, the main light's
// colour, the sky's cube map and tint, and rain for the storm. The presets
// are authored in the scene; the controller picks the one for the current
// level and blends toward it between two colour slots, so a change that
// arrives mid-blend turns around from wherever the look is.
// Also owns the background spawner, which the game flow drives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/tween/easing.h"

namespace sg {

class AudioSource;

class ObjectScrollController;
class SkyBoxController;
class SoundController;
class BlockController;
class Light;
class Cubemap;

struct EnvironmentSettings {
  std::string difficultyNumbers;
  Color lightColor = Color::white();
  Color ambientColor = Color::white();
  Color fogColor = Color::white();
  Color skyColor = Color::white();
  // Resource path of the cube map; its file name "DarkStorm" brings the rain.
  std::string skyCube;

  // Filled once from difficultyNumbers; a bad range leaves `valid` false.
  std::vector<int> levels;
  bool valid = false;
  bool Covers(int level) const;
  // The cube map's file name (the part after the last '/').
  std::string SkyName() const;
};

class EnvironmentController : public Component {
 public:
  static constexpr const char* kStormSky = "DarkStorm";

  Ref<ObjectScrollController> scrollController;
  bool applyGameDifficulty = true;
  int currentSettingIndex = -1;
  int direction = 0;
  std::string rainEffectPrefab;
  float blend = 0;
  float blendDuration = 1;
  Ease blendEaseType = Ease::Linear;
  Color fogColor0 = Color::white(), fogColor1 = Color::white();
  Color lightColor0 = Color::white(), lightColor1 = Color::white();
  Color ambientColor0 = Color::white(), ambientColor1 = Color::white();
  Color skyColor0 = Color::white(), skyColor1 = Color::white();
  Ref<Light> environmentLight;
  std::vector<EnvironmentSettings> settings;

  void NextCurrentSettings();
  void PrevCurrentSettings();

  // The rain object made from rainEffectPrefab (null when there is none).
  GameObject* rainEffect() const;
  SkyBoxController* skyBox() const;
  bool blending() const { return blendRunning_; }
  // Parses the presets' ranges; a bad one is logged with its index (also on load).
  void ValidateSettings();

  void Awake() override;
  void Start() override;
  // Decodes the presets' sky maps that are here, one a frame, so a change of preset in a run
  // finds its sky loaded (a map decoded in the frame that shows it costs a millisecond or two).
  void PreloadSkies();
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  void OnSettingIndex(int index);
  void OnDifficulty(int level);
  void ApplyBlend(float t);
  void SetCube(const char* property, const EnvironmentSettings& s);
  void StartBlend(float to);
  void StopBlend();
  void ShowRain(bool on);
  int BlockDifficulty() const;

  Ref<SkyBoxController> skyBox_;
  Ref<SoundController> sound_;
  Ref<BlockController> blocks_;
  Ref<ObjectScrollController> blockSpawner_;
  Ref<GameObject> rain_;
  Coroutine blendRoutine_;
  // Reused in a run's frames: the preset change's log line and the rain's sources.
  std::string line_;
  std::vector<AudioSource*> rainSources_;
  bool blendRunning_ = false;
  bool started_ = false;
  bool parsed_ = false;
};

}  // namespace sg
