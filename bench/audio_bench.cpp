// Mixing cost: one device buffer (1024 stereo frames at 48 kHz, about 21 ms of
// sound) with 1, 8 and 32 voices of a 22.05 kHz clip at an odd pitch, so every
// voice resamples. Also the input and audio modules' per-frame work on the
// headless clock. Reports heap allocations per iteration (must be 0). And the
// decoding of the game's sound set, which the sound controller does at start-up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "game/audio/SoundController.h"
#include "engine/input/input.h"
#include "engine/time/time.h"
#include "platform/audio.h"
#include "support/alloc_counter.h"

namespace {

using namespace sg;

std::shared_ptr<const ClipSamples> Tone() {
  auto s = std::make_shared<ClipSamples>();
  s->frequency = 22050;
  s->channels = 1;
  s->data.resize(22050 * 2);
  for (size_t i = 0; i < s->data.size(); ++i) s->data[i] = 0.2f * std::sin(static_cast<float>(i) * 0.05f);
  return s;
}

void BM_MixBuffer(benchmark::State& state) {
  Mixer m(48000);
  auto ch = m.CreateChannel();
  m.SetChannel(ch, 0.8f, 1.07f, false);
  auto clip = Tone();
  for (int i = 0; i < state.range(0); ++i) m.Play(ch, clip, 0.5f, true, 0);
  std::vector<float> out(1024 * 2);
  m.Mix(out.data(), 1024);
  size_t before = test::AllocCount();
  for (auto _ : state) {
    m.Mix(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs/iter"] = static_cast<double>(test::AllocCount() - before) / state.iterations();
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixBuffer)->Arg(1)->Arg(8)->Arg(32);

// One headless frame of input (a finger held and moving) and audio (8 voices).
void BM_InputAndAudioFrame(benchmark::State& state) {
  InputModule input;
  AudioModule audio(platform::CreateNullAudioDevice());
  audio.Init();
  auto ch = Audio::mixer().CreateChannel();
  auto clip = Tone();
  for (int i = 0; i < 8; ++i) Audio::mixer().Play(ch, clip, 0.5f, true, 0);
  using T = platform::PlatformEvent::Type;
  input.OnPlatformEvent({T::TouchDown, 1, 100, 100});
  float x = 100;
  for (int i = 0; i < 10; ++i) {
    Time::state().realNow += 1.0 / 60;
    input.BeginFrame();
    audio.BeginFrame();
  }
  size_t before = test::AllocCount();
  for (auto _ : state) {
    x = x > 500 ? 100 : x + 1;
    input.OnPlatformEvent({T::TouchMove, 1, x, 100});
    Time::state().realNow += 1.0 / 60;
    input.BeginFrame();
    audio.BeginFrame();
    benchmark::DoNotOptimize(Input::GetAxis("Mouse X"));
  }
  state.counters["allocs/iter"] = static_cast<double>(test::AllocCount() - before) / state.iterations();
  Audio::mixer().Reset();
}
BENCHMARK(BM_InputAndAudioFrame);

// Every clip of the sound table and the music, decoded from content/ (no cache).
void BM_DecodeSoundSet(benchmark::State& state, bool music) {
  std::vector<std::string> files;
  if (music) {
    files.push_back(std::string(SKYGLIDE_SOURCE_DIR "/content/") + SoundController::kMusicPath + ".ogg");
  } else {
    for (const auto& e : SoundController::kSoundTable)
      files.push_back(std::string(SKYGLIDE_SOURCE_DIR "/content/") + e.path + ".wav");
  }
  double seconds = 0;
  for (auto _ : state) {
    seconds = 0;
    for (const std::string& f : files) {
      std::string error;
      auto clip = AudioClip::LoadFile(f, error);
      if (!clip) state.SkipWithError((f + ": " + error).c_str());
      else seconds += clip->length();
    }
  }
  state.counters["sound_s"] = seconds;
}
BENCHMARK_CAPTURE(BM_DecodeSoundSet, effects, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeSoundSet, music, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
