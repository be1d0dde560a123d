// SDL2 sound output (desktop; the page has its own, web_audio.cpp).
#include <SDL2/SDL.h>

#include "platform/audio.h"

namespace sg::platform {

namespace {

// Plays the mixer's stereo float samples through SDL's default output. Open stores the callback
// and starts the device; from then on SDL calls Fill on its own audio thread, which passes the
// buffer to that callback. Close stops this and may run repeatedly, as the destructor calls it as
// well.
class SdlAudioDevice final : public AudioDevice {
 public:
  ~SdlAudioDevice() override { Close(); }

  bool Open(int sampleRate, AudioCallback callback, std::string& error) override {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = std::string("SDL audio: ") + SDL_GetError();
      return false;
    }
    initialized_ = true;
    callback_ = std::move(callback);
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::Fill;
    want.userdata = this;
    // Only the frequency may differ from the request; SDL converts format and channel count
    // itself, so Fill can rely on stereo floats. The rate actually obtained is in have.freq.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
      error = std::string("SDL audio device: ") + SDL_GetError();
      Close();
      return false;
    }
    rate_ = have.freq;
    // Devices open paused. Starting last means callback_ and rate_ are set before the first Fill.
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void Close() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a running callback
    device_ = 0;
    // SDL counts subsystem starts, so each successful one is paired with exactly one quit; the
    // flag keeps a second Close from taking another user's count.
    if (initialized_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initialized_ = false;
  }

  int sampleRate() const override { return rate_; }
  const char* Name() const override { return "sdl"; }

 private:
  static void SDLCALL Fill(void* user, Uint8* stream, int len) {
    auto* self = static_cast<SdlAudioDevice*>(user);
    // len is in bytes and a stereo frame takes 8, so 8192 bytes ask for 1024 frames.
    self->callback_(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
  }

  SDL_AudioDeviceID device_ = 0;
  bool initialized_ = false;
  int rate_ = 48000;
  AudioCallback callback_;
};

}  // namespace

std::unique_ptr<AudioDevice> CreateSdlAudioDevice() { return std::make_unique<SdlAudioDevice>(); }

}  // namespace sg::platform
