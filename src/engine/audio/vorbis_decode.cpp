// Ogg Vorbis through stb_vorbis; this is the one file that compiles its implementation.
#include <cstdlib>

#include "engine/audio/audio_clip.h"

#include <stb/stb_vorbis.h>  // Debian ships the implementation in the header

namespace sg {

std::shared_ptr<AudioClip> AudioClip::DecodeOgg(const uint8_t* data, size_t size, std::string& error) {
  if (size > 0x7fffffff) {
    error = "file too large";
    return nullptr;
  }
  int channels = 0, rate = 0;
  short* pcm = nullptr;
  int frames = stb_vorbis_decode_memory(data, static_cast<int>(size), &channels, &rate, &pcm);
  if (frames < 0 || !pcm) {
    std::free(pcm);
    error = "broken Ogg Vorbis stream";
    return nullptr;
  }
  if (channels < 1 || channels > 2 || rate < 1000) {
    std::free(pcm);
    error = "unsupported Ogg Vorbis layout (" + std::to_string(channels) + " channels, " + std::to_string(rate) + " Hz)";
    return nullptr;
  }
  std::vector<float> out(static_cast<size_t>(frames) * channels);
  for (size_t i = 0; i < out.size(); ++i) out[i] = pcm[i] / 32768.0f;
  std::free(pcm);
  return Create("", std::move(out), channels, rate);
}

}  // namespace sg
