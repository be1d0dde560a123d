// What every screen presenter needs: the scene's game controller, its own
// objects by path, and press handlers that report a design that lacks them.
#pragma once

#include <functional>
#include <string_view>

#include "engine/scene/component.h"

namespace sg {

class Button;
class GameController;
class SoundController;
class GameObject;
class Text;
class Toggle;

namespace screen {

// The scene's controller; null without one (screen previews and some tests).
GameController* Controller();
// The scene's sound controller, found quietly (a screen may be shown without one).
SoundController* Sound();

// The object at `path` below `root` (names exact, "/" between them), or null.
GameObject* At(const GameObject* root, std::string_view path);
// Same, with the component on it; a missing object or component is logged as
// a design fault with the screen's path, so a broken design shows where.
Button* ButtonAt(const GameObject* root, std::string_view path);
Text* TextAt(const GameObject* root, std::string_view path);
Toggle* ToggleAt(const GameObject* root, std::string_view path);
// Logs "<screen>: <what> missing at <path>" (one place, so tests can find it).
void ReportMissing(const GameObject* root, std::string_view what, std::string_view path);

// Runs `action` on each press of the button at `path`, for as long as `owner` lives.
// False (and logged) when the design has no such button.
bool OnPress(Component* owner, std::string_view path, std::function<void()> action);

}  // namespace screen
}  // namespace sg
