// Ogg Vorbis through stb_vorbis; this is the one file that compiles its implementation.
#include <chrono>
#include <cstdlib>

#include "engine/audio/audio_clip.h"

#include <stb/stb_vorbis.h>  // Debian ships the implementation in the header

namespace sg {

// The stream opened from memory reads straight out of bytes, so bytes must stay unchanged until v
// is closed. A set done with an empty error means the samples are ready.
struct OggSliceDecoder::State {
  std::string bytes;
  stb_vorbis* v = nullptr;
  bool done = false;
  std::string error;
  int channels = 0, rate = 0;
  std::vector<short> frame;
  std::vector<float> out;
};

OggSliceDecoder::OggSliceDecoder(std::string bytes) : s_(std::make_unique<State>()) {
  s_->bytes = std::move(bytes);
  // stb_vorbis takes the length as an int, so a larger size is refused before the cast below.
  if (s_->bytes.size() > 0x7fffffff) {
    s_->error = "file too large";
    s_->done = true;
    return;
  }
  int err = 0;
  s_->v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(s_->bytes.data()),
                                 static_cast<int>(s_->bytes.size()), &err, nullptr);
  if (!s_->v) {
    s_->error = "broken Ogg Vorbis stream";
    // Each failure also sets done, which keeps Step from ever using a null or unsupported stream.
    s_->done = true;
    return;
  }
  stb_vorbis_info info = stb_vorbis_get_info(s_->v);
  if (info.channels < 1 || info.channels > 2 || info.sample_rate < 1000) {
    s_->error = "unsupported Ogg Vorbis layout (" + std::to_string(info.channels) + " channels, " +
                std::to_string(info.sample_rate) + " Hz)";
    s_->done = true;
    return;
  }
  s_->channels = info.channels;
  s_->rate = static_cast<int>(info.sample_rate);
  // A packet is at most 4096 frames per channel (the largest Vorbis block).
  s_->frame.resize(static_cast<size_t>(info.channels) * 4096);
}

OggSliceDecoder::~OggSliceDecoder() {
  if (s_->v) stb_vorbis_close(s_->v);
}

// The clock is read after a packet, so even a budget of 0 decodes one and repeated calls get to
// the end.
bool OggSliceDecoder::Step(double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!s_->done) {
    const int channels = s_->channels;
    // The last argument counts shorts over all channels, while the result counts frames per
    // channel; hence n * channels below.
    int n = stb_vorbis_get_frame_short_interleaved(s_->v, channels, s_->frame.data(), static_cast<int>(s_->frame.size()));
    if (n == 0) {
      s_->done = true;
      break;
    }
    // Scales 16-bit samples to -1 up to just under 1: -32768 gives -1 and 16384 gives 0.5.
    for (int i = 0; i < n * channels; ++i) s_->out.push_back(s_->frame[static_cast<size_t>(i)] / 32768.0f);
    if (Clock::now() >= end) break;
  }
  return s_->done;
}

std::shared_ptr<AudioClip> OggSliceDecoder::Take(std::string& error) {
  if (!s_->done || !s_->error.empty()) {
    error = s_->done ? s_->error : "not decoded yet";
    return nullptr;
  }
  // The samples are moved out, not copied, so a decoder hands over its clip once.
  return AudioClip::Create("", std::move(s_->out), s_->channels, s_->rate);
}

std::shared_ptr<AudioClip> AudioClip::DecodeOgg(const uint8_t* data, size_t size, std::string& error) {
  OggSliceDecoder decoder(std::string(reinterpret_cast<const char*>(data), size));
  // Each call may run for up to an hour; the loop covers a decode that takes longer.
  while (!decoder.Step(3600)) {
  }
  return decoder.Take(error);
}

}  // namespace sg
