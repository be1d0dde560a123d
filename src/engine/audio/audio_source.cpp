/*
 * Plays clips through one shared mixer and feeds that mixer's output to a sound device. A source
 * gets a mixer channel in Awake and gives it back in OnDestroy; volume, pitch and mute belong to
 * the channel, while voice_ is the one sound started by Play. A clip that is still streaming is
 * remembered by path and fetched when it arrives. AudioModule owns the device, which pulls samples
 * through FillFromMixer, and falls back to a null device when the real one fails.
 */
#include "engine/audio/audio_source.h"

#include "engine/core/log.h"
#include "engine/render/lighting.h"
#include "engine/resources/resources.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "platform/audio.h"

namespace sg {

namespace Audio {
Mixer& mixer() {
  static Mixer m;
  return m;
}
}  // namespace Audio

// ---- AudioSource -------------------------------------------------------------------

void AudioSource::Awake() {
  if (channel_ == 0) channel_ = Audio::mixer().CreateChannel();
  Push();
}

// Runs at each enabling, so playOnAwake restarts the clip whenever the source is switched back on,
// not just the first time.
void AudioSource::OnEnable() {
  if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  if (channel_ != 0) Audio::mixer().DestroyChannel(channel_);
  channel_ = 0;
  voice_ = 0;
}

// Does nothing before Awake has made a channel; Awake calls it again, so values set earlier still
// arrive.
void AudioSource::Push() {
  if (channel_ != 0) Audio::mixer().SetChannel(channel_, volume_, pitch_, mute_);
}

void AudioSource::WaitForLateClip() {
  Ref<AudioSource> self = this;
  Resources::WhenStreamed([self, path = lateClip_] {
    // The source may be gone by then, or SetClip or ReadFields may have chosen another clip;
    // comparing the path stops an outdated wait from replacing it. If two waits share a path, the
    // first clears lateClip_ and the second does nothing.
    if (AudioSource* s = self.get(); s && s->lateClip_ == path) s->TakeLateClip();
  });
}

void AudioSource::TakeLateClip() {
  std::string path = std::move(lateClip_), error;
  // A moved-from string has no promised content, and lateClip_ must be empty to mean that nothing
  // is awaited.
  lateClip_.clear();
  clip_ = Resources::Load<AudioClip>(path, &error);
  if (!clip_) {
    Log::Warning("Audio: " + name() + ": clip " + path + " did not come (" + error + ")");
    return;
  }
  // A loop that should be sounding since it woke starts now; a one-shot's moment has passed.
  if (playOnAwake && loop_ && channel_ != 0 && isActiveAndEnabled() && !isPlaying()) Play();
}

// Cancels an awaited clip even when the clip itself is unchanged. A new clip stops the main voice
// but not one-shots, and does not start by itself.
void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  lateClip_.clear();
  if (clip == clip_) return;
  if (voice_) Audio::mixer().Stop(voice_);
  voice_ = 0;
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float v) {
  volume_ = v < 0 ? 0 : (v > 1 ? 1 : v);
  Push();
}
void AudioSource::SetPitch(float p) {
  pitch_ = p;
  Push();
}
void AudioSource::SetMute(bool m) {
  mute_ = m;
  Push();
}
// The mixer got the loop flag when the voice started, so a sounding voice has to be told
// separately.
void AudioSource::SetLoop(bool l) {
  loop_ = l;
  if (voice_) Audio::mixer().SetLoop(voice_, l);
}

bool AudioSource::CanPlay(const char* what) const {
  if (channel_ == 0 || !isActiveAndEnabled()) {
    Log::Warning(std::string("Audio: ") + what + " on a disabled audio source (" + name() + ") is ignored");
    return false;
  }
  return true;
}

void AudioSource::Play() { Play(0.0); }

// Restarts the main voice and leaves one-shots sounding. With no clip set, the old voice is still
// stopped.
void AudioSource::Play(double delaySeconds) {
  if (!CanPlay("Play")) return;
  Mixer& m = Audio::mixer();
  if (voice_) m.Stop(voice_);
  voice_ = 0;
  if (!clip_) return;
  voice_ = m.Play(channel_, clip_->data(), 1.0f, loop_, delaySeconds);
}

// The voice is not kept, so one-shots may overlap; SetClip and a new Play leave them alone, while
// Stop ends them with the whole channel.
void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale, double delaySeconds) {
  if (!clip || !CanPlay("PlayOneShot")) return;
  Audio::mixer().Play(channel_, clip->data(), volumeScale, false, delaySeconds);
}

void AudioSource::Stop() {
  if (channel_ != 0) Audio::mixer().StopChannel(channel_);
  voice_ = 0;
}

// Asks about the whole channel, so a one-shot counts too, whereas time() follows only the voice
// started by Play.
bool AudioSource::isPlaying() const { return channel_ != 0 && Audio::mixer().IsChannelPlaying(channel_); }

float AudioSource::time() const { return voice_ ? static_cast<float>(Audio::mixer().Position(voice_)) : 0.0f; }

void AudioSource::ReadFields(FieldReader& r) {
  r.Raw("clip", [this, &r](const nlohmann::json& j) {
    lateClip_.clear();
    if (j.is_null()) {
      clip_.reset();
      return;
    }
    std::string path = j.get<std::string>(), error;
    clip_ = Resources::Load<AudioClip>(path, &error);
    if (clip_) return;
    // Only a missing resource during streaming is worth waiting for; other errors are reported at
    // once.
    if (error == "not found" && Resources::Streaming()) {
      lateClip_ = path;
      WaitForLateClip();
    } else {
      r.Warn("clip: resource not found: " + path);
    }
  });
  r.Field("volume", volume_);
  r.Field("pitch", pitch_);
  r.Field("loop", loop_);
  r.Field("mute", mute_);
  r.Field("playOnAwake", playOnAwake);
  // The fields were read straight into the members; this clamps the volume to 0..1 and pushes
  // pitch and mute along with it.
  SetVolume(volume_);
}

// The other component must be an AudioSource, as the cast is unchecked. Channel and voice are left
// out, since each source destroys its own channel.
void AudioSource::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const AudioSource&>(other);
  clip_ = o.clip_;
  lateClip_ = o.lateClip_;
  if (!lateClip_.empty()) {
    // The other source's wait serves only that source, so the copy registers its own, or loads at
    // once if streaming has ended.
    if (Resources::Streaming())
      WaitForLateClip();
    else
      TakeLateClip();
  }
  volume_ = o.volume_;
  pitch_ = o.pitch_;
  loop_ = o.loop_;
  mute_ = o.mute_;
  playOnAwake = o.playOnAwake;
  Push();
}

SG_REGISTER_COMPONENT(AudioSource);

// ---- AudioListener ---------------------------------------------------------------

float AudioListener::volume() { return Audio::mixer().masterVolume(); }
void AudioListener::SetVolume(float v) { Audio::mixer().SetMasterVolume(v); }

SG_REGISTER_COMPONENT(AudioListener);

// ---- AudioModule ------------------------------------------------------------------

namespace {
void FillFromMixer(float* out, int frames) { Audio::mixer().Mix(out, frames); }
}  // namespace

AudioModule::AudioModule(std::unique_ptr<platform::AudioDevice> device) : device_(std::move(device)) {}

AudioModule::~AudioModule() {
  // The device's thread must be gone before the mixer is touched again.
  if (device_) device_->Close();
  // The mixer outlives this module, so a pause left from the background would silence the next
  // one.
  Audio::mixer().SetPaused(false);
}

void AudioModule::Init() {
  auto fill = FillFromMixer;
  std::string error;
  if (device_ && !device_->Open(48000, fill, error)) {
    Log::Warning("Audio: no sound device (" + error + "); running silent");
    device_.reset();
  }
  if (!device_) {
    device_ = platform::CreateNullAudioDevice();
    device_->Open(48000, fill, error);
  }
  // The device may run at another rate than the 48000 asked for, so the mixer follows what it
  // reports.
  Audio::mixer().SetOutputRate(device_->sampleRate());
  lastRealNow_ = Time::state().realNow;
  Log::Info("Audio: " + std::string(device_->Name()) + " device at " + std::to_string(device_->sampleRate()) + " Hz");
}

const char* AudioModule::deviceName() const { return device_ ? device_->Name() : "none"; }
int AudioModule::sampleRate() const { return device_ ? device_->sampleRate() : 0; }

void AudioModule::OnPlatformEvent(const platform::PlatformEvent& e) {
  using T = platform::PlatformEvent::Type;
  if (e.type == T::EnterBackground) Audio::mixer().SetPaused(true);
  if (e.type == T::EnterForeground) Audio::mixer().SetPaused(false);
}

void AudioModule::BeginFrame() {
  if (!device_) return;
  if (!started_ && !RenderSettings::SceneCovered()) {
    // Set before the attempt, so a failing device is tried once and not again in later frames.
    started_ = true;
    std::string error;
    if (!device_->Start(error)) {
      Log::Warning("Audio: no sound device (" + error + "); running silent");
      device_ = platform::CreateNullAudioDevice();
      device_->Open(48000, FillFromMixer, error);
    }
  }
  // Checked each frame, which also covers a device replaced just above.
  if (device_->sampleRate() != Audio::mixer().outputRate()) {
    Audio::mixer().SetOutputRate(device_->sampleRate());
    Log::Info("Audio: " + std::string(device_->Name()) + " device at " + std::to_string(device_->sampleRate()) + " Hz");
  }
  double now = Time::state().realNow;
  // Passes on only the time since the last frame: from 10.000 to 10.016 the device advances 0.016
  // s. A clock that stands still or steps back advances nothing.
  if (lastRealNow_ >= 0 && now > lastRealNow_) device_->Advance(now - lastRealNow_);
  lastRealNow_ = now;
}

}  // namespace sg
