// A sound decoded into float samples: .wav (PCM 8/16/24/32-bit or 32-bit
// float, mono or stereo) or .ogg (Vorbis).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/resources.h"

namespace sg {

// Interleaved samples; shared with the mixer so a playing sound outlives its asset.
struct ClipSamples {
  std::vector<float> data;
  int channels = 1;
  int frequency = 44100;
  long long frames() const { return channels > 0 ? static_cast<long long>(data.size()) / channels : 0; }
};

class AudioClip : public Asset {
 public:
  static std::vector<std::string> Extensions() { return {".wav", ".ogg"}; }
  static std::shared_ptr<AudioClip> LoadFile(const std::string& file, std::string& error);
  // Decodes by content (RIFF/WAVE or Ogg); null with the reason otherwise.
  static std::shared_ptr<AudioClip> Decode(const uint8_t* data, size_t size, std::string& error);
  static std::shared_ptr<AudioClip> DecodeWav(const uint8_t* data, size_t size, std::string& error);
  static std::shared_ptr<AudioClip> DecodeOgg(const uint8_t* data, size_t size, std::string& error);
  // From samples already in memory (generated sounds, tests).
  static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> interleaved, int channels, int frequency);

  float length() const;  // seconds
  int frequency() const { return samples_->frequency; }
  int channels() const { return samples_->channels; }
  long long samples() const { return samples_->frames(); }  // frames per channel
  const std::shared_ptr<const ClipSamples>& data() const { return samples_; }

 private:
  std::shared_ptr<const ClipSamples> samples_ = std::make_shared<ClipSamples>();
};

// An Ogg Vorbis file decoded a slice at a time: the music is a few hundred milliseconds of
// work on a phone, which no single frame should carry. Gives the same samples as DecodeOgg.
class OggSliceDecoder {
 public:
  explicit OggSliceDecoder(std::string bytes);
  ~OggSliceDecoder();
  OggSliceDecoder(const OggSliceDecoder&) = delete;
  OggSliceDecoder& operator=(const OggSliceDecoder&) = delete;

  // Decodes for about `seconds` (at least one packet); true once the whole file is done.
  bool Step(double seconds);
  // After Step gave true: the clip, or null with the reason.
  std::shared_ptr<AudioClip> Take(std::string& error);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace sg
