// The page's sound output (web_audio.js): an AudioWorklet fed with the engine's mix. The page
// has no threads, so the mix is made on the main thread at each frame's start, as much as
// the output needs to stay a little ahead of what it plays.
#include <algorithm>
#include <vector>

#include "platform/audio.h"

extern "C" {
int sg_web_audio_open();     // 1 when the page can play sound (the output opens later), else 0
int sg_web_audio_start();    // opens the output now, unless a touch did; its rate, 0 when it failed
int sg_web_audio_rate();     // the open output's rate, 0 before it opens
int sg_web_audio_wanted();   // frames wanted now
void sg_web_audio_push(const float* frames, int count);
void sg_web_audio_close();
}

namespace sg::platform {

namespace {

class WebAudioDevice final : public AudioDevice {
 public:
  ~WebAudioDevice() override { Close(); }

  // The output itself opens at Start or at the page's first touch, whichever comes first.
  bool Open(int /*sampleRate*/, AudioCallback callback, std::string& error) override {
    if (!sg_web_audio_open()) {
      error = "the page has no Web Audio";
      return false;
    }
    open_ = true;
    callback_ = std::move(callback);
    block_.assign(static_cast<size_t>(kMaxBlock) * 2, 0.0f);  // once: no allocation per frame
    return true;
  }

  void Close() override {
    if (open_) sg_web_audio_close();
    open_ = false;
    callback_ = nullptr;
  }

  bool Start(std::string& error) override {
    if (!open_ || started_) return true;
    started_ = true;
    int rate = sg_web_audio_start();
    if (rate <= 0) {
      error = "the page's audio output did not open";
      return false;
    }
    rate_ = rate;
    return true;
  }

  int sampleRate() const override { return rate_; }
  const char* Name() const override { return "web"; }

  // Called at each frame's start; the output says how much it needs, not the frame clock.
  void Advance(double /*seconds*/) override {
    if (!open_ || !callback_) return;
    if (!started_) {
      // A touch may have opened the output before Start.
      if (int rate = sg_web_audio_rate(); rate > 0) rate_ = rate;
      else return;
    }
    int want = std::min(sg_web_audio_wanted(), kMaxBlock);
    if (want <= 0) return;
    callback_(block_.data(), want);
    sg_web_audio_push(block_.data(), want);
  }

 private:
  static constexpr int kMaxBlock = 8192;  // more than the longest lead the output keeps
  bool open_ = false;
  bool started_ = false;
  int rate_ = 48000;  // the usual output rate until the output says its own
  AudioCallback callback_;
  std::vector<float> block_;
};

}  // namespace

std::unique_ptr<AudioDevice> CreateWebAudioDevice() { return std::make_unique<WebAudioDevice>(); }

}  // namespace sg::platform
