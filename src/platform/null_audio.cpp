// Headless sound: the mixer moves on at the rate of the frame clock, without making samples.
#include <cmath>

#include "platform/audio.h"

namespace sg::platform {

namespace {

class NullAudioDevice final : public AudioDevice {
 public:
  bool Open(int sampleRate, AudioCallback callback, std::string& /*error*/) override {
    rate_ = sampleRate > 0 ? sampleRate : 48000;
    callback_ = std::move(callback);
    owed_ = 0;
    return true;
  }
  void Close() override { callback_ = nullptr; }
  int sampleRate() const override { return rate_; }
  const char* Name() const override { return "null"; }

  void Advance(double seconds) override {
    if (!callback_ || seconds <= 0) return;
    // Whole frames only; the fraction is kept so long runs do not drift.
    owed_ += seconds * rate_;
    double whole = std::floor(owed_ + 1e-6);
    owed_ -= whole;
    long long frames = static_cast<long long>(whole);
    while (frames > 0) {
      int n = frames > kChunk ? kChunk : static_cast<int>(frames);
      callback_(nullptr, n);
      frames -= n;
    }
  }

 private:
  static constexpr int kChunk = 1 << 20;
  int rate_ = 48000;
  AudioCallback callback_;
  double owed_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> CreateNullAudioDevice() { return std::make_unique<NullAudioDevice>(); }

}  // namespace sg::platform
