/*
 * Loads scenes behind a progress bar and supplies the buttons that start a load. ButtonScene goes
 * through the SceneLoader singleton, whose coroutine shows the root, follows the load frame by
 * frame, hides the root and then calls back. SceneLoaderButton and BackToMain go straight to
 * SceneManager, without the bar. On each route the name passes through ScenePath.
 */
#include "game/ui/SceneLoader.h"

#include "engine/app/scene_manager.h"
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace sg {

SG_REGISTER_COMPONENT(SceneLoader);
SG_REGISTER_COMPONENT(ButtonScene);
SG_REGISTER_COMPONENT(SceneLoaderButton);
SG_REGISTER_COMPONENT(BackToMain);

namespace {
void ReadMode(FieldReader& r, LoadSceneMode& mode) {
  r.Field("loadSceneMode", mode, {{"Single", LoadSceneMode::Single}, {"Additive", LoadSceneMode::Additive}});
}
// Scene names are resource paths of scenes ("Scenes/Main"); a bare name is looked up there.
std::string ScenePath(const std::string& name) {
  return name.find('/') == std::string::npos ? "Scenes/" + name : name;
}
}  // namespace

void SceneLoader::ReadFields(FieldReader& r) {
  r.Field("root", root);
  r.Field("progressImage", progressImage);
}
void SceneLoader::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const SceneLoader&>(other);
  root = o.root;
  progressImage = o.progressImage;
}

void SceneLoader::Awake() {
  // This override replaces the base Awake, so the singleton's own set-up has to be called by hand.
  MonoSingleton<SceneLoader>::Awake();
  SetVisible(false);
}

void SceneLoader::SetVisible(bool visible) {
  if (GameObject* r = root.get()) r->SetActive(visible);
}

// Looks at the root's own switch, not at its parents; without a root the answer is false.
bool SceneLoader::IsVisible() const { return root && root->activeSelf(); }

void SceneLoader::LoadScene(const std::string& sceneName, LoadSceneMode mode, std::function<void()> onComplete,
                            float postDelay, float progressStartOffset) {
  StartCoroutine(LoadSceneAsync(sceneName, mode, std::move(onComplete), postDelay, progressStartOffset));
}

// The name and callback are taken by value: the coroutine goes on after LoadScene has returned,
// when references to its arguments could dangle.
Routine SceneLoader::LoadSceneAsync(std::string sceneName, LoadSceneMode mode, std::function<void()> onComplete,
                                    float postDelay, float progressStartOffset) {
  SetVisible(true);
  // The mode decides only this warning; both modes load the same way.
  if (mode == LoadSceneMode::Additive) Log::Warning("SceneLoader: " + sceneName + " is loaded in place of the scene");
  std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync(ScenePath(sceneName));
  while (op && !op->isDone()) {
    if (Image* bar = progressImage.get()) {
      // The bar covers what is left above the offset: with an offset of 0.2, a progress of 0.5
      // gives 0.2 + 0.8 * 0.5 = 0.6.
      bar->fillAmount = progressStartOffset + (1 - progressStartOffset) * op->progress();
      Log::Info("loading:" + std::to_string(op->progress()));
    }
    co_await NextFrame();
  }
  // The loop can end before the bar was set to its full value, so it is filled here and given a
  // frame to be drawn.
  if (Image* bar = progressImage.get()) bar->fillAmount = 1;
  co_await NextFrame();
  co_await WaitSeconds(postDelay);
  SetVisible(false);
  // Called last, with the loading screen already hidden. The check is needed because calling an
  // empty std::function throws, and ButtonScene passes nullptr.
  if (onComplete) onComplete();
}

void ButtonScene::ReadFields(FieldReader& r) {
  r.Field("reloadedCurrentScene", reloadedCurrentScene);
  r.Field("sceneName", sceneName);
  ReadMode(r, loadSceneMode);
  r.Field("postDelay", postDelay);
}
void ButtonScene::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const ButtonScene&>(other);
  reloadedCurrentScene = o.reloadedCurrentScene;
  sceneName = o.sceneName;
  loadSceneMode = o.loadSceneMode;
  postDelay = o.postDelay;
}

void ButtonScene::Awake() {
  if (Button* b = gameObject()->GetComponent<Button>())
    b->onClick.Add(this, [this] {
      SceneLoader* loader = SceneLoader::Instance();
      if (!loader) return;
      // A reload ignores the fields loadSceneMode and postDelay: it is always Single, with no
      // delay.
      if (reloadedCurrentScene)
        loader->LoadScene(SceneManager::activeSceneName(), LoadSceneMode::Single, nullptr, 0, 0);
      else
        loader->LoadScene(sceneName, loadSceneMode, nullptr, postDelay, 0);
    });
}

void SceneLoaderButton::ReadFields(FieldReader& r) { r.Field("_sceneName", _sceneName); }
void SceneLoaderButton::CopyFieldsFrom(const Component& other) {
  _sceneName = static_cast<const SceneLoaderButton&>(other)._sceneName;
}

void SceneLoaderButton::Awake() {
  std::vector<Text*> labels;
  gameObject()->GetComponentsInChildren(labels, true);
  // Only the first label found below the button gets the scene name, exactly as written in the
  // field.
  if (!labels.empty()) labels[0]->SetText(_sceneName);
  if (Button* b = gameObject()->GetComponent<Button>())
    b->onClick.Add(this, [this] { SceneManager::LoadScene(ScenePath(_sceneName)); });
}

void BackToMain::Awake() {
  if (Button* b = gameObject()->GetComponent<Button>())
    b->onClick.Add(this, [] { SceneManager::LoadScene(ScenePath(SCENE_MAINMENU)); });
}

}  // namespace sg
