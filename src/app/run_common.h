// What every entry point shares: starting the game in the engine and the
// headless run with its closing figures.
#pragma once

#include "engine/app/engine.h"

namespace sg::app {

inline constexpr const char* kUsage =
    "usage: skyglide [--headless] [--autoplay [--no-steer]] [--pilot] [--ads-on] [--seconds N] [--frames N] [--seed S] [--data-dir DIR]\n"
    "                [--lang NAME] [--screenshot FILE] [--content DIR] [--scene PATH] [--probe FILE] [--size WxH]\n"
    "                [--game-service URL] [--cloud save|load]\n";

void StartGame(Engine& engine);
int RunHeadless(EngineOptions options);
void PrintSummary(const Engine& engine, const char* target);

}  // namespace sg::app
