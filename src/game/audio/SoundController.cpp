#include "game/audio/SoundController.h"

#include "engine/resources/resources.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/app/prefs.h"
#include "engine/core/log.h"
#include "engine/core/log_format.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/routine.h"
#include "engine/time/time.h"
#include "game/util/Finder.h"
#include "game/util/PublicMethodScene.h"

namespace sg {

SG_REGISTER_COMPONENT(SoundController);

SoundController* SoundController::Instance() { return Finder::FindObjectOfType<SoundController>(); }

void SoundController::ReadFields(FieldReader& r) {
  r.Field("listener", listener);
  r.Field("bgmAudioSource", bgmAudioSource);
  r.Field("soundEffectAudioSource", soundEffectAudioSource);
}

void SoundController::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const SoundController&>(other);
  listener = o.listener;
  bgmAudioSource = o.bgmAudioSource;
  soundEffectAudioSource = o.soundEffectAudioSource;
}

AudioSource* SoundController::EnsureSource(Ref<AudioSource>& source, const char* what) {
  if (AudioSource* s = source.get()) return s;
  // A scene without the source still sounds: the controller carries its own.
  Log::Warning(std::string("SoundController: no ") + what + " source set on " + gameObject()->name() +
               "; one is made there");
  AudioSource* s = gameObject()->AddComponent<AudioSource>();
  s->playOnAwake = false;
  source = s;
  return s;
}

void SoundController::Awake() {
  if (Resources::Streaming()) {
    // The web page brings the effects just after its first frame; until then they are silent.
    for (const SoundEntry& e : kSoundTable) soundEffectDic_[e.key] = nullptr;
    Ref<SoundController> self = this;
    Resources::WhenStreamed([self] {
      if (SoundController* c = self.get()) c->LoadEffects();
    });
  } else {
    LoadEffects();
  }

  enableSoundEffect = PlayerPrefs::GetInt(kPrefSoundEffect, 1) > 0;
  enableBGM = PlayerPrefs::GetInt(kPrefBGM, 1) > 0;

  AudioSource* effects = EnsureSource(soundEffectAudioSource, "sound effect");
  effects->playOnAwake = false;
  effects->SetLoop(false);

  AudioSource* music = EnsureSource(bgmAudioSource, "music");
  music->SetLoop(true);
  if (!Resources::Locate(kMusicPath, AudioClip::Extensions()).empty()) {
    music->SetClip(PublicMethod::LoadResource<AudioClip>(kMusicPath));
  } else {
    // The web page leaves the music out of its first download: it starts when it has arrived.
    Ref<SoundController> self = this;
    bool coming = Resources::FetchLate(kMusicPath, ".ogg", [self](bool ok) {
      SoundController* c = self.get();
      AudioSource* m = c ? c->bgmAudioSource.get() : nullptr;
      if (!ok || !m) return;
      Routines::Start(nullptr, DecodeMusicOverFrames(self));
    });
    if (!coming) music->SetClip(PublicMethod::LoadResource<AudioClip>(kMusicPath));  // logs the missing clip
  }
  // Muted before the first sample when the music is off; the watch below re-applies it.
  ApplyBGM(enableBGM);
  ApplySoundEffect(enableSoundEffect);
  if (music->isActiveAndEnabled()) {
    music->Play();
  } else {
    music->playOnAwake = true;  // a source below this object wakes after it and starts itself
  }

  bgmWatch_ = WatchEveryFrame(
      this, [this] { return enableBGM; },
      [this](const bool& on) {
        ApplyBGM(on);
        PlayerPrefs::SetInt(kPrefBGM, on ? 1 : 0);
      });
  soundEffectWatch_ = WatchEveryFrame(
      this, [this] { return enableSoundEffect; },
      [this](const bool& on) {
        ApplySoundEffect(on);
        PlayerPrefs::SetInt(kPrefSoundEffect, on ? 1 : 0);
      });
}

void SoundController::ApplyBGM(bool on) {
  if (AudioSource* s = bgmAudioSource.get()) s->SetMute(!on);
}

void SoundController::ApplySoundEffect(bool on) {
  if (AudioSource* s = soundEffectAudioSource.get()) s->SetMute(!on);
  for (auto& [key, source] : audioSourceDic_)
    if (AudioSource* s = source.get()) s->SetMute(!on);
}

void SoundController::PlayOneShot(std::string_view id, float delay) {
  auto it = soundEffectDic_.find(id);
  if (it == soundEffectDic_.end()) return;
  AudioSource* source = soundEffectAudioSource.get();
  if (!source || !source->isActiveAndEnabled()) return;
  const float now = Time::time();
  // Only a call just after the last one repeats it; a clock that went back (a new run of time) does not.
  if (now >= soundEffectLastPlayTime && now < soundEffectLastPlayTime + kSameTime) {
    const std::shared_ptr<AudioClip>& clip = it->second;
    const std::string_view name = clip ? std::string_view(clip->name()) : id;  // no copy: one-shots come often
    Log::Infof("PlayOneShot Skip, clipName:%.*s", static_cast<int>(name.size()), name.data());
    return;
  }
  soundEffectLastPlayTime = now;
  source->PlayOneShot(it->second, 1.0f, delay > 0 ? static_cast<double>(delay) : 0.0);
}

void SoundController::Play(std::string_view id, float delay) {
  AudioSource* source = nullptr;
  auto it = audioSourceDic_.find(id);
  if (it != audioSourceDic_.end()) source = it->second.get();
  if (!source) {
    auto spare = spareLoops_.find(id);
    if (spare != spareLoops_.end() && spare->second && it == audioSourceDic_.end()) {
      // The node moves from one map to the other: nothing is allocated.
      auto node = spareLoops_.extract(spare);
      source = node.mapped().get();
      audioSourceDic_.insert(std::move(node));
    } else {
      if (spare != spareLoops_.end()) spareLoops_.erase(spare);
      source = MakeLoopSource();
      audioSourceDic_[std::string(id)] = source;
    }
    source->SetClip(GetClip(id));  // no string made: on the web its buffer holds only short keys
    source->SetLoop(true);
    source->SetMute(!enableSoundEffect);
  }
  if (delay > 0)
    source->PlayDelayed(delay);
  else
    source->Play();
  if (!source->clip() && silentLoops_.find(id) == silentLoops_.end()) silentLoops_.emplace(id);
}

AudioSource* SoundController::MakeLoopSource() {
  AudioSource* source = gameObject()->AddComponent<AudioSource>();
  source->playOnAwake = false;
  return source;
}

void SoundController::PrepareLoop(std::string_view id) {
  if (audioSourceDic_.find(id) != audioSourceDic_.end() || spareLoops_.find(id) != spareLoops_.end()) return;
  spareLoops_.emplace(std::string(id), MakeLoopSource());
}

void SoundController::Stop(std::string_view id) {
  auto it = audioSourceDic_.find(id);
  if (it == audioSourceDic_.end()) return;
  AudioSource* s = it->second.get();
  if (auto loop = silentLoops_.find(id); loop != silentLoops_.end()) silentLoops_.erase(loop);
  if (!s) return;
  s->Stop();
  Log::Infof("Stop Sound:%s", it->first.c_str());
}

AudioSource* SoundController::PlayBGM() {
  AudioSource* s = bgmAudioSource.get();
  if (s && !s->isPlaying()) s->Play();
  return s;
}

AudioSource* SoundController::PlayBGM(const std::shared_ptr<AudioClip>& clip, float volume, float pitch) {
  AudioSource* s = bgmAudioSource.get();
  if (volume > 0.01f && clip && s && s->clip() != clip) {
    s->SetPitch(pitch);
    s->SetClip(clip);
    s->SetVolume(volume);
    s->Play();
  }
  return s;
}

void SoundController::StopBGM() {
  if (AudioSource* s = bgmAudioSource.get()) s->Stop();
}

void SoundController::LoadEffects() {
  for (const SoundEntry& e : kSoundTable)
    soundEffectDic_[e.key] = PublicMethod::LoadResource<AudioClip>(e.path);  // kept even when missing
  GiveLoopsTheirClips();
}

// The page's music, once downloaded: a few hundred milliseconds of decoding on a phone, done
// a slice a frame; it starts when all of it is in.
Routine SoundController::DecodeMusicOverFrames(Ref<SoundController> self) {
  constexpr double kSliceSeconds = 0.004;
  std::string error;
  std::string file = Resources::Locate(kMusicPath, {".ogg"});
  std::optional<std::string> bytes = file.empty() ? std::nullopt : Resources::ReadWholeFile(file, error);
  if (!bytes) {
    Log::Error(Format("LoadResource Fail! [{0}]\n{1}", kMusicPath, file.empty() ? "not found" : error));
    co_return;
  }
  OggSliceDecoder decoder(std::move(*bytes));
  while (!decoder.Step(kSliceSeconds)) {
    co_await NextFrame();
    if (!self) co_return;
  }
  std::shared_ptr<AudioClip> clip = decoder.Take(error);
  if (!clip) {
    Log::Error(Format("LoadResource Fail! [{0}]\n{1}: {2}", kMusicPath, file, error));
    co_return;
  }
  Resources::Keep(kMusicPath, clip);
  SoundController* c = self.get();
  AudioSource* m = c ? c->bgmAudioSource.get() : nullptr;
  if (!m) co_return;
  m->SetClip(clip);
  m->Play();
}

void SoundController::GiveLoopsTheirClips() {
  // Loops asked for before the effects were in get their clip now; those not stopped since sound.
  for (auto& [key, ref] : audioSourceDic_) {
    AudioSource* s = ref.get();
    if (!s || s->clip()) continue;
    s->SetClip(GetClip(key));
    if (silentLoops_.count(key)) s->Play();
  }
  silentLoops_.clear();
}

std::shared_ptr<AudioClip> SoundController::GetClip(std::string_view id) const {
  auto it = soundEffectDic_.find(id);
  return it == soundEffectDic_.end() ? nullptr : it->second;
}

AudioSource* SoundController::LoopSource(std::string_view id) const {
  auto it = audioSourceDic_.find(id);
  return it == audioSourceDic_.end() ? nullptr : it->second.get();
}

}  // namespace sg
