// The developer panel on its own canvas ("debugcanvas"): groups of buttons
// and toggles that switch test aids, change the save record and the screen,
// and hide parts of the scene, plus an overlay of live run figures.
//
// Opens on desktop and web by typing D, E, V within a second and a half, or
// on a touch screen by five quick taps in the top-left corner.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class Button;
class Toggle;
class Text;
class GameController;
class PlayerController;
class CameraController;
class BlockController;
class GameObject;

// A build marker: removes its own object when created, and with it a
// developer canvas placed under it.
class BuildTag : public Component {
 public:
  static constexpr const char* BUILD_TAG = "Live";
  static constexpr const char* VERSION_CODE = "6";
  void Awake() override;
};

class DebugPresenter : public Component {
 public:
  Ref<Button> buttonOriginal;
  Ref<Toggle> toggleOriginal;
  std::string originalShader, replacementShader;
  std::string currentGroupId = "main";
  std::map<std::string, std::vector<Ref<GameObject>>> groups;

  Button* CreateButton(const std::string& text, std::function<void()> onClick, const std::string& groupId);
  Toggle* CreateToggle(const std::string& text, std::function<void(bool)> onValueChanged, const std::string& groupId);

  // The panel itself (the list), and the overlay text.
  GameObject* panel() const;
  Text* overlay() const;
  void SetPanelVisible(bool on);
  // The entry of a group by its label (tests, the scene run).
  GameObject* Entry(const std::string& groupId, const std::string& label) const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  void FindTemplates();
  void CreateEntries();
  void ShowGroup(const std::string& id);
  void RebuildOverlay();
  void CheckOpenGesture();
  GameObject* AddEntry(GameObject* original, const std::string& text, const std::string& groupId);

  Ref<GameObject> panel_;
  Ref<Text> overlay_;
  Ref<GameController> game_;
  Ref<PlayerController> player_;
  Ref<CameraController> camera_;
  Ref<BlockController> blocks_;
  Ref<GameObject> cameraPoint_;
  int startWidth_ = 0, startHeight_ = 0;
  bool templatesFound_ = false;
  std::string overlayText_;
  // The opening gesture: typed letters and corner taps with their times.
  int typed_ = 0;
  float typedAt_ = 0;
  int taps_ = 0;
  float tapsAt_ = 0;
};

}  // namespace sg
