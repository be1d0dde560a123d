// The screens around a run: title, in-run display, pause, continue, result
// and options (each in its own header, the shop in ShopPresenter.h), and the
// result screen's opening.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "game/ui/GameResultPresenter.h"
#include "game/ui/IngamePresenters.h"
#include "game/ui/OptionPresenter.h"
#include "game/ui/ShopPresenter.h"
#include "game/ui/TitlePresenter.h"

namespace sg {

class GameController;

// The result screen ("Prefabs_UI/Result" under the canvas), made hidden and kept: its
// closing animation hides it for the next run's end. Null (the path logged) without the design.
GameObject* MakeResultScreen();
// The end of a run: the kept result screen `screen` shown again as a new copy would appear,
// above the screens made since (made now when it is gone). Without that screen the error
// names its path and the game goes back to the title.
void ShowResultScreen(GameController& controller, Ref<GameObject>& screen);

}  // namespace sg
