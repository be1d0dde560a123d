// What every entry point shares: starting the game in the engine and the
// headless run with its closing figures.
#pragma once

#include "engine/app/engine.h"

namespace sg::app {

// The web page's main prints this text and then kHelp, so both end in a newline. An option is
// spelled out in each of them, and a change to one belongs in the other too.
inline constexpr const char* kUsage =
    "usage: skyglide [--help] [--headless] [--autoplay [--no-steer]] [--pilot] [--skill 0..1] [--ads-on] [--seconds N] [--frames N] [--seed S] [--data-dir DIR]\n"
    "                [--lang NAME] [--screenshot FILE] [--content DIR] [--scene PATH] [--probe FILE] [--size WxH]\n"
    "                [--game-service URL] [--cloud save|load]\n";

// --help: every option, one line each.
inline constexpr const char* kHelp =
    "Skyglide: a portrait-mode endless runner.\n"
    "\n"
    "  --help, -h         print this and stop\n"
    "  --headless         no window and no sound device, a fixed frame clock (skyglide-headless always)\n"
    "  --autoplay         the game plays runs by itself and prints one line of figures per run\n"
    "  --no-steer         with --autoplay: nobody steers (the baseline the pilot must beat)\n"
    "  --pilot            the steering aid steers whenever nobody touches; a person presses the buttons\n"
    "  --skill 0..1       the pilot's skill: 1 (default) reacts at once and aims true, lower is more like a person\n"
    "  --ads-on           every advertisement kind on from the start (the developer panel's switch)\n"
    "  --seconds N        stop after N seconds of game clock (headless default: 10)\n"
    "  --frames N         stop after N frames\n"
    "  --seed S           seed of every random draw, so a headless run repeats\n"
    "  --data-dir DIR     the save, settings and log folder (default: the user's data folder)\n"
    "  --lang NAME        the device language, as a BCP 47 name (en, ja, zh-Hant, ...)\n"
    "  --screenshot FILE  window: write the last frame to FILE\n"
    "  --content DIR      the content folder (default: next to the program, or ./content)\n"
    "  --scene PATH       the scene to load (default Scenes/Main)\n"
    "  --probe FILE       window: write the game state and button places to FILE (play tests)\n"
    "  --size WxH         the window (or headless screen) in pixels\n"
    "  --game-service URL the online game service to sign in to (default: the local one)\n"
    "  --cloud save|load  headless: after the run, copy the save to or from the game service's saved game\n"
    "\n"
    "The web page takes the same options as a query: ?lang=fr&seed=3&autoplay\n";

// Needs an initialised engine; RunHeadless and the web page's main also attach the modules before
// they call it.
void StartGame(Engine& engine);
// Returns the process exit code: 1 when the engine or a module fails to start, otherwise 0. The
// options are a copy, so forcing headless and adding the ten-second limit stay local. That limit
// is added only when both frames and seconds are negative: with --frames 600 alone the run gets no
// time limit.
int RunHeadless(EngineOptions options);
// Writes one line to stdout and flushes it. target is only the label in front; the frame count
// includes those run while waiting for a cloud answer.
void PrintSummary(const Engine& engine, const char* target);

}  // namespace sg::app
