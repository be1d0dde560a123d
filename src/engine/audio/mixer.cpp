/*
 * Turns playing clips into blocks of interleaved stereo samples. Play adds a voice to the table,
 * Mix or Advance moves it on block by block, and a voice that ends or is stopped is only marked
 * done, to be erased by a later Play. Voices refer to their channel by id and look it up in each
 * block, so a new volume, pitch or mute reaches sounds already playing from the next block on. The
 * mutex is not recursive: the private helpers take no lock and expect the caller to hold it.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace sg {

namespace {
// The lower bound keeps the step in Mix above zero, so a clip that does not loop still reaches its
// end.
constexpr float kMinPitch = 0.01f, kMaxPitch = 3.0f;
}

Mixer::Mixer(int outputRate) : rate_(outputRate > 0 ? outputRate : 48000) {
  // Play makes room before it appends, so the voice table does not grow past this reservation.
  voices_.reserve(kMaxVoices);
  channels_.reserve(64);
}

void Mixer::SetOutputRate(int rate) {
  std::lock_guard lock(mutex_);
  // Positions are kept in source frames and stay valid across a rate change; the step is worked
  // out anew in each block.
  if (rate > 0) rate_ = rate;
}
int Mixer::outputRate() const {
  std::lock_guard lock(mutex_);
  return rate_;
}

Mixer::ChannelId Mixer::CreateChannel() {
  std::lock_guard lock(mutex_);
  ChannelId id = nextChannel_++;
  channels_.push_back({id});
  return id;
}

void Mixer::DestroyChannel(ChannelId ch) {
  std::lock_guard lock(mutex_);
  channels_.erase(std::remove_if(channels_.begin(), channels_.end(), [&](const Channel& c) { return c.id == ch; }),
                  channels_.end());
  // Marking the voices here makes IsPlaying read false at once, without waiting for the next block
  // to miss the channel.
  for (Voice& v : voices_)
    if (v.channel == ch) v.done = true;
}

void Mixer::SetChannel(ChannelId ch, float volume, float pitch, bool mute) {
  std::lock_guard lock(mutex_);
  for (Channel& c : channels_)
    if (c.id == ch) {
      c.volume = std::clamp(volume, 0.0f, 1.0f);
      c.pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
      c.mute = mute;
    }
}

Mixer::VoiceId Mixer::Play(ChannelId ch, std::shared_ptr<const ClipSamples> clip, float gain, bool loop,
                           double delaySeconds) {
  // Mix and Advance rely on this check: they read samples and take fmod by the length without
  // testing for an empty clip.
  if (!clip || clip->frames() == 0 || clip->frequency <= 0) return 0;
  std::lock_guard lock(mutex_);
  if (!FindChannel(ch)) return 0;
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.done; }), voices_.end());
  if (static_cast<int>(voices_.size()) >= kMaxVoices) {
    // The oldest voice that does not loop gives way; music and loops keep going.
    auto victim = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.loop; });
    if (victim == voices_.end()) {
      Log::Warning("Audio: all " + std::to_string(kMaxVoices) + " voices loop; a new sound is dropped");
      return 0;
    }
    // New voices go to the back and erasing keeps the order, so the first match is the oldest. A
    // voice still waiting for its delay can be the one that goes.
    voices_.erase(victim);
  }
  Voice v;
  v.id = nextVoice_++;
  // 0 means no voice, so the counter skips it when it wraps.
  if (nextVoice_ == 0) nextVoice_ = 1;
  v.channel = ch;
  v.clip = std::move(clip);
  v.gain = std::max(0.0f, gain);
  v.loop = loop;
  // Counted in output frames, so pitch does not stretch the wait: 0.5 s at 48000 Hz is 24000
  // frames.
  v.delayFrames = delaySeconds > 0 ? std::llround(delaySeconds * rate_) : 0;
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void Mixer::Stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  if (Voice* v = FindVoice(id)) v->done = true;
}

void Mixer::StopChannel(ChannelId ch) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.channel == ch) v.done = true;
}

void Mixer::SetLoop(VoiceId id, bool loop) {
  std::lock_guard lock(mutex_);
  // The flag is read when the voice reaches the end, so turning it off lets the current pass
  // finish.
  if (Voice* v = FindVoice(id)) v->loop = loop;
}

bool Mixer::IsPlaying(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = FindVoice(id);
  return v && !v->done;
}

bool Mixer::IsChannelPlaying(ChannelId ch) const {
  std::lock_guard lock(mutex_);
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.channel == ch && !v.done; });
}

double Mixer::Position(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = FindVoice(id);
  // Pitch does not enter here: source frame 22050 of a 44100 Hz clip is 0.5 s however fast it was
  // reached.
  return v && !v->done ? v->pos / v->clip->frequency : 0.0;
}

void Mixer::SetMasterVolume(float volume) {
  std::lock_guard lock(mutex_);
  master_ = std::clamp(volume, 0.0f, 1.0f);
}
float Mixer::masterVolume() const {
  std::lock_guard lock(mutex_);
  return master_;
}

void Mixer::SetPaused(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
}

void Mixer::Reset() {
  std::lock_guard lock(mutex_);
  // The id counters are left running, so an id kept from before the reset does not name a channel
  // or voice made soon after it.
  voices_.clear();
  channels_.clear();
  master_ = 1;
  paused_ = false;
}

int Mixer::activeVoices() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.done; }));
}

const Mixer::Channel* Mixer::FindChannel(ChannelId ch) const {
  for (const Channel& c : channels_)
    if (c.id == ch) return &c;
  return nullptr;
}
Mixer::Voice* Mixer::FindVoice(VoiceId id) {
  for (Voice& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}
const Mixer::Voice* Mixer::FindVoice(VoiceId id) const {
  for (const Voice& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

// Shared start of a block for one voice, mixed or only advanced: its channel
// (null when the voice is over) and the frames its delay still covers.
const Mixer::Channel* Mixer::BeginBlock(Voice& v, int frames, int& start) {
  start = 0;
  if (v.done) return nullptr;
  const Channel* ch = FindChannel(v.channel);
  if (!ch) {
    v.done = true;
    return nullptr;
  }
  // A delay of 600 frames with blocks of 256 gives starts of 256, 256 and 88; the voice sounds
  // from frame 88 of the third block.
  if (v.delayFrames > 0) {
    long long wait = std::min<long long>(v.delayFrames, frames);
    v.delayFrames -= wait;
    start = static_cast<int>(wait);
  }
  return ch;
}

void Mixer::Mix(float* out, int frames) {
  // Must come before the lock, since Advance takes the same mutex.
  if (!out) return Advance(frames);
  // Cleared before the pause check, so a paused mixer hands out silence and not the buffer's old
  // contents.
  std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
  std::lock_guard lock(mutex_);
  if (paused_) return;
  for (Voice& v : voices_) {
    int start = 0;
    const Channel* ch = BeginBlock(v, frames, start);
    if (!ch) continue;
    const ClipSamples& clip = *v.clip;
    const float* data = clip.data.data();
    const long long length = clip.frames();
    const int channels = clip.channels;
    // A muted voice still advances, so it is heard where it would be when unmuted.
    const float gain = ch->mute ? 0.0f : master_ * ch->volume * v.gain;
    // Source frames per output frame: a 44100 Hz clip at 48000 Hz output moves 0.91875 at pitch 1
    // and 1.8375 at pitch 2.
    const double step = static_cast<double>(clip.frequency) / rate_ * ch->pitch;
    double pos = v.pos;
    for (int i = start; i < frames; ++i) {
      if (gain > 0.0f) {
        long long i0 = static_cast<long long>(pos);
        float t = static_cast<float>(pos - static_cast<double>(i0));
        long long i1 = i0 + 1;
        // The last frame has no successor: a loop blends it into the first frame so the seam is
        // smooth, any other clip holds it.
        if (i1 >= length) i1 = v.loop ? 0 : i0;
        float l0 = data[i0 * channels], l1 = data[i1 * channels];
        // A mono clip puts its one sample on both sides.
        float r0 = channels == 2 ? data[i0 * channels + 1] : l0;
        float r1 = channels == 2 ? data[i1 * channels + 1] : l1;
        out[2 * i] += gain * (l0 + (l1 - l0) * t);
        out[2 * i + 1] += gain * (r0 + (r1 - r0) * t);
      }
      pos += step;
      if (pos >= static_cast<double>(length)) {
        if (!v.loop) {
          v.done = true;
          break;
        }
        // Keeps the overshoot so loops stay in time: with 1000 frames, 1000.4 becomes 0.4. A step
        // can also span a very short clip several times, which one subtraction would not cover.
        pos = std::fmod(pos, static_cast<double>(length));
      }
    }
    v.pos = pos;
  }
  // Clamped after all voices are summed: two at 0.8 make 1.6, which goes out as 1.
  for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void Mixer::Advance(int frames) {
  std::lock_guard lock(mutex_);
  if (paused_) return;
  for (Voice& v : voices_) {
    int start = 0;
    const Channel* ch = BeginBlock(v, frames, start);
    if (!ch) continue;
    const long long left = frames - start;
    if (left == 0) continue;
    const double length = static_cast<double>(v.clip->frames());
    const double step = static_cast<double>(v.clip->frequency) / rate_ * ch->pitch;
    // One jump replaces the per-frame loop of Mix, with the same end test. It can pass the end
    // several times: 3500 in a looping clip of 1000 frames wraps to 500.
    double pos = v.pos + step * static_cast<double>(left);
    if (pos >= length) {
      if (!v.loop) {
        v.done = true;
        continue;
      }
      pos = std::fmod(pos, length);
    }
    v.pos = pos;
  }
}

}  // namespace sg
