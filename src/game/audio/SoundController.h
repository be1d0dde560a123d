// Everything the game sounds: short effects and loops by fixed keys
// ("gameover", "grounda", "booster_loop" ...) and the music. The two player
// switches mute rather than stop, so a sound switched back on is heard where
// it is; they are kept in the stored preferences.
#pragma once

#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/time/routine.h"

namespace sg {

class SoundController : public Component {
 public:
  // Key -> clip path, fixed. "ground" and "groundb" share one sound.
  struct SoundEntry {
    const char* key;
    const char* path;
  };
  static constexpr SoundEntry kSoundTable[] = {
      {"uibutton", "Sound/Effect/lumetta_Button_01"},
      {"gamestart", "Sound/Effect/lumetta_StartPlay"},
      {"gameover", "Sound/Effect/lumetta_Death_01"},
      {"grounda", "Sound/Effect/lumetta_land_combo"},
      {"groundb", "Sound/Effect/lumetta_land_normal"},
      {"groundc", "Sound/Effect/lumetta_land_negative"},
      {"ground", "Sound/Effect/lumetta_land_normal"},
      {"booster_equip", "Sound/Effect/lumetta_Boost_Equip"},
      {"booster_start", "Sound/Effect/lumetta_booster_start"},
      {"booster_loop", "Sound/Effect/lumetta_booster_loop"},
      {"speed_wind_loop", "Sound/Effect/lumetta_speed_wind_loop"},
      {"get_gem", "Sound/Effect/lumetta_get_jewelry"},
      {"jumpup", "Sound/Effect/lumetta_jumpup"},
      {"character_unlock", "Sound/Effect/lumetta_Unlock"},
      {"fireworks", "Sound/Effect/lumetta_Fireworks - Pow002"},
  };
  static constexpr const char* kMusicPath = "Sound/BGM/BGM_Lumetta";
  static constexpr const char* kPrefSoundEffect = "settings.enable_soundeffect";
  static constexpr const char* kPrefBGM = "settings.enable_bgm";
  // Of two one-shots asked for closer than this in game time, only the first plays.
  static constexpr float kSameTime = 0.01f;

  // The switches: plain fields, read from the stored preferences when the
  // controller is created, then applied and stored within a frame of a change.
  bool enableBGM = true;
  bool enableSoundEffect = true;
  // Game time of the last one-shot; below any real time so the very first one plays.
  float soundEffectLastPlayTime = -1.0f;
  Ref<AudioListener> listener;
  Ref<AudioSource> bgmAudioSource;
  Ref<AudioSource> soundEffectAudioSource;

  static SoundController* Instance();

  // Once; `delay` in seconds of real time (it runs on through a pause).
  void PlayOneShot(std::string_view id, float delay = 0);
  // Starts the loop of `id` from its beginning, after `delay` seconds when > 0.
  void Play(std::string_view id, float delay = 0);
  // Makes the loop of `id` ahead, silent and unseen until its first Play, which then
  // adds no component (a run's first boost or wind).
  void PrepareLoop(std::string_view id);
  void Stop(std::string_view id);
  // Starts the music if it is not playing.
  AudioSource* PlayBGM();
  // Switches the music to `clip`; nothing changes at a volume of 0.01 or less.
  AudioSource* PlayBGM(const std::shared_ptr<AudioClip>& clip, float volume, float pitch);
  void StopBGM();
  // The loaded clip of `id`; null for an unknown key or a clip that failed to load.
  std::shared_ptr<AudioClip> GetClip(std::string_view id) const;

  // The loop made for `id`, if one was (tests and the developer panel).
  AudioSource* LoopSource(std::string_view id) const;

  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  AudioSource* EnsureSource(Ref<AudioSource>& source, const char* what);
  AudioSource* MakeLoopSource();
  void LoadEffects();
  static Routine DecodeMusicOverFrames(Ref<SoundController> self);
  void GiveLoopsTheirClips();
  void ApplyBGM(bool on);
  void ApplySoundEffect(bool on);

  std::map<std::string, Ref<AudioSource>, std::less<>> audioSourceDic_;
  std::map<std::string, Ref<AudioSource>, std::less<>> spareLoops_;  // made by PrepareLoop, not played yet
  std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> soundEffectDic_;
  std::set<std::string, std::less<>> silentLoops_;  // playing before their clip had arrived
  WatchHandle bgmWatch_, soundEffectWatch_;
};

}  // namespace sg
