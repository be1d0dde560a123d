// Loading a scene with a progress bar, and the buttons that start a load.
#pragma once

#include <functional>
#include <string>

#include "engine/time/routine.h"
#include "game/util/Singleton.h"

namespace sg {

class GameObject;
class Image;

// Replace every loaded scene, or add the new one (this engine holds one scene
// at a time: an additive load is loaded in place, with a warning).
enum class LoadSceneMode { Single, Additive };

class SceneLoader : public MonoSingleton<SceneLoader> {
 public:
  Ref<GameObject> root;
  Ref<Image> progressImage;

  void LoadScene(const std::string& sceneName, LoadSceneMode mode, std::function<void()> onComplete, float postDelay,
                 float progressStartOffset);
  Routine LoadSceneAsync(std::string sceneName, LoadSceneMode mode, std::function<void()> onComplete, float postDelay,
                         float progressStartOffset);
  void SetVisible(bool visible);
  bool IsVisible() const;

  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

class ButtonScene : public Component {
 public:
  bool reloadedCurrentScene = false;
  std::string sceneName;
  LoadSceneMode loadSceneMode = LoadSceneMode::Single;
  float postDelay = 0;
  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

class SceneLoaderButton : public Component {
 public:
  std::string _sceneName;
  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

class BackToMain : public Component {
 public:
  static constexpr const char* SCENE_MAINMENU = "MainMenu";
  void Awake() override;
};

}  // namespace sg
