// The engine's software mixer: voices of decoded clips, summed in float at the
// output rate, resampled for pitch (linear interpolation), scaled by volume
// and clamped. The device's thread calls Mix; everything else is the main
// thread. One mutex guards the voice table; Mix holds it only while mixing
// one device buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace sg {

class Mixer {
 public:
  using ChannelId = uint32_t;  // an AudioSource: volume, pitch and mute for all its voices
  using VoiceId = uint32_t;    // one sound playing on a channel; 0 is none
  static constexpr int kMaxVoices = 64;

  explicit Mixer(int outputRate = 48000);
  void SetOutputRate(int rate);
  int outputRate() const;

  ChannelId CreateChannel();
  void DestroyChannel(ChannelId ch);  // stops its voices
  void SetChannel(ChannelId ch, float volume, float pitch, bool mute);

  // Starts `clip` on the channel after `delaySeconds` of output; 0 when it cannot play.
  VoiceId Play(ChannelId ch, std::shared_ptr<const ClipSamples> clip, float gain, bool loop, double delaySeconds);
  void Stop(VoiceId v);
  void StopChannel(ChannelId ch);
  void SetLoop(VoiceId v, bool loop);
  bool IsPlaying(VoiceId v) const;          // waiting for its delay counts as playing
  bool IsChannelPlaying(ChannelId ch) const;
  double Position(VoiceId v) const;         // seconds into the clip; 0 when not playing

  void SetMasterVolume(float volume);
  float masterVolume() const;
  // While paused the output is silent and no voice advances (the app in the background).
  void SetPaused(bool paused);
  void Reset();  // stops everything, forgets every channel
  int activeVoices() const;

  // Writes `frames` stereo frames; the device's thread. With `out` null it only
  // moves every voice on by `frames`, as mixing would (the null device).
  void Mix(float* out, int frames);
  void Advance(int frames);

 private:
  struct Channel {
    ChannelId id;
    float volume = 1, pitch = 1;
    bool mute = false;
  };
  struct Voice {
    VoiceId id;
    ChannelId channel;
    std::shared_ptr<const ClipSamples> clip;
    double pos = 0;            // source frames
    long long delayFrames = 0; // output frames before it starts
    float gain = 1;
    bool loop = false;
    bool done = false;
  };
  const Channel* FindChannel(ChannelId ch) const;
  const Channel* BeginBlock(Voice& v, int frames, int& start);
  Voice* FindVoice(VoiceId v);
  const Voice* FindVoice(VoiceId v) const;

  mutable std::mutex mutex_;
  int rate_;
  float master_ = 1;
  bool paused_ = false;
  uint32_t nextChannel_ = 1, nextVoice_ = 1;
  std::vector<Channel> channels_;
  std::vector<Voice> voices_;
};

}  // namespace sg
