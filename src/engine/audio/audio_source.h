// Sound in the scene: AudioSource components play clips through the engine's
// one mixer; AudioModule connects that mixer to the platform's device.
//
// Playback runs on real time: the time scale does not slow or stop it. With
// the null device (headless) the mixer is pulled at the start of each frame
// by the real time that frame advanced, so a clip played in frame n stops
// playing in the first frame at least its length later, as it would on a
// device. Without an AudioModule nothing advances and a started sound keeps
// reading as playing.
#pragma once

#include <memory>
#include <string>

#include "engine/app/engine.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"
#include "engine/scene/component.h"

namespace sg {

namespace platform {
class AudioDevice;
}

namespace Audio {
Mixer& mixer();
}

class AudioSource : public Component {
 public:
  bool playOnAwake = true;

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  void SetClip(std::shared_ptr<AudioClip> clip);  // stops the clip playing before
  float volume() const { return volume_; }
  void SetVolume(float v);  // 0..1
  float pitch() const { return pitch_; }
  void SetPitch(float p);   // 1 = as recorded; 2 = an octave up and half as long
  bool mute() const { return mute_; }
  void SetMute(bool m);     // silent, but the sound runs on and is heard where it is when unmuted
  bool loop() const { return loop_; }
  void SetLoop(bool l);

  // Starts the clip from its beginning (also when it was playing).
  void Play();
  void Play(double delaySeconds);
  void PlayDelayed(float delaySeconds) { Play(static_cast<double>(delaySeconds)); }
  // Plays a clip once beside whatever the source plays, with the source's volume, pitch and mute;
  // after `delaySeconds` of real time when given (the mixer waits, so nothing is kept here).
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f, double delaySeconds = 0);
  // Stops the clip and every one-shot of this source.
  void Stop();
  // The clip or a one-shot is playing or waiting for its delay.
  bool isPlaying() const;
  float time() const;  // seconds into the clip

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  void Push();
  bool CanPlay(const char* what) const;
  // The clip's file is in the web page's later package: loaded when it lands (a looping
  // source already playing on awake starts then).
  void WaitForLateClip();
  void TakeLateClip();
  std::shared_ptr<AudioClip> clip_;
  std::string lateClip_;
  float volume_ = 1, pitch_ = 1;
  bool mute_ = false, loop_ = false;
  Mixer::ChannelId channel_ = 0;
  Mixer::VoiceId voice_ = 0;
};

// The ears of the scene: the overall volume.
class AudioListener : public Component {
 public:
  static float volume();
  static void SetVolume(float v);
};

class AudioModule final : public EngineModule {
 public:
  // Null device: headless. A device that fails to open is replaced by the null device.
  explicit AudioModule(std::unique_ptr<platform::AudioDevice> device = nullptr);
  ~AudioModule() override;
  // Opens the device; never fails the start: a missing sound card is logged and runs silent.
  void Init();
  const char* deviceName() const;
  int sampleRate() const;

  void OnPlatformEvent(const platform::PlatformEvent& e) override;
  void BeginFrame() override;

 private:
  std::unique_ptr<platform::AudioDevice> device_;
  double lastRealNow_ = -1;
  bool started_ = false;  // the device's late output was asked to open
};

}  // namespace sg
