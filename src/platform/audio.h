// The sound output device. The engine's mixer fills interleaved stereo float
// frames at the device's rate. A real device calls the callback on its own
// thread (desktop) or at each frame's start, as much as the page's output asks (web); the null device
// calls it from Advance, paced by the engine's frame clock, so headless runs
// keep the same playback timing.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace sg::platform {

// Fills `frames` stereo frames (2 floats each) of `out`; with `out` null, only moves the
// sound on by that many frames (nothing listens to a null device).
using AudioCallback = std::function<void(float* out, int frames)>;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Opens at about `sampleRate` (the device may choose another) and starts playing.
  virtual bool Open(int sampleRate, AudioCallback callback, std::string& error) = 0;
  virtual void Close() = 0;
  virtual int sampleRate() const = 0;
  virtual const char* Name() const = 0;
  // Null device: pulls this many seconds of sound now. Real devices pull by themselves.
  virtual void Advance(double /*seconds*/) {}
  // A device whose output opens late (the page's: opening it costs a slow phone's start-up
  // time) opens it here, called at each frame once no loading screen covers the view; the
  // rate may change then. False (with the reason) when the output cannot open after all.
  virtual bool Start(std::string& /*error*/) { return true; }
};

std::unique_ptr<AudioDevice> CreateNullAudioDevice();
// SDL2 audio (desktop); only in programs that link the SDL platform library.
std::unique_ptr<AudioDevice> CreateSdlAudioDevice();
// Web Audio (the page): an AudioWorklet fed with the mix at each frame; only in the page.
std::unique_ptr<AudioDevice> CreateWebAudioDevice();

}  // namespace sg::platform
