// The screens around a run: title, in-run display, pause, continue, result
// and options (each in its own header, the shop in ShopPresenter.h), and the
// result screen's opening.
#pragma once

#include "engine/scene/component.h"
#include "game/ui/GameResultPresenter.h"
#include "game/ui/IngamePresenters.h"
#include "game/ui/OptionPresenter.h"
#include "game/ui/ShopPresenter.h"
#include "game/ui/TitlePresenter.h"

namespace sg {

class GameController;

// The end of a run: "Prefabs_UI/Result" under the canvas. Without that screen
// the error names its path and the game goes back to the title.
void ShowResultScreen(GameController& controller);

}  // namespace sg
