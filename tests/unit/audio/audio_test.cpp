/*
 * Follows sound from file bytes to playing sources. Small WAV files built in memory, and Ogg
 * streams, go through AudioClip's decoders; constant-valued samples then go straight into a Mixer,
 * where length, level and position can be worked out by hand. The source tests run a whole
 * AudioModule on a null device, so time moves only as the fixture steps frames, and expected
 * durations are counted in frames at 60 per second. The last part swaps in a device that opens its
 * output late. The mixer, listener volume and screen cover are shared globals, so tests that
 * change them put them back.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <filesystem>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/render/lighting.h"
#include "engine/resources/prefab.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "platform/audio.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

// The level must match exactly, while the text need only contain the part, so expectations can
// leave out variable wording.
bool Logged(const Log::Capture& log, LogLevel level, std::string_view part) {
  for (const LogLine& l : log.lines())
    if (l.level == level && l.text.find(part) != std::string::npos) return true;
  return false;
}

// ---- WAV decoding --------------------------------------------------------------------

std::vector<uint8_t> Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                         const std::vector<uint8_t>& samples, bool extensible = false, int cut = 0) {
  // Builds a complete file in memory. `cut` removes bytes from the end after the data size has
  // been written, so the header then promises more than the file holds.
  std::vector<uint8_t> out;
  // WAV numbers are little-endian: 0x1234 is written as 34 12. u32 sends its low half first for
  // the same reason.
  auto u16 = [&](uint32_t v) { out.push_back(v & 0xFF), out.push_back((v >> 8) & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  // Byte by byte: g++ 12 -O2 misreads a 4-byte range insert as an overflow.
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
  };
  tag("RIFF");
  // The overall RIFF size stays 0, so these files decode only if the decoder does not depend on
  // it.
  u32(0);
  tag("WAVE");
  tag("LIST");  // a chunk the decoder must step over (odd length: padded)
  // The size says 3 but four bytes follow: RIFF chunks are padded to an even length and the
  // padding is not counted. A decoder that ignored this would look for "fmt " one byte early.
  u32(3);
  for (uint8_t b : {'a', 'b', 'c', '\0'}) out.push_back(b);
  tag("fmt ");
  // The extensible form adds 24 bytes to the basic 16: the extension length (2), valid bits (2),
  // channel mask (4), real format (2) and 14 more bytes of the sub-format id.
  u32(extensible ? 40 : 16);
  // 0xFFFE marks the extensible layout. The real sample format then moves into the extension,
  // where the decoder has to look for it.
  u16(extensible ? 0xFFFE : format);
  u16(channels);
  u32(rate);
  // Bytes per second, for example 44100 * 2 * 16 / 8 = 176400 for 16-bit stereo. The next field is
  // the size of one frame, 4 bytes in that case.
  u32(rate * channels * bits / 8);
  u16(channels * bits / 8);
  u16(bits);
  if (extensible) {
    u16(22);
    u16(bits);
    u32(3);
    u16(format);
    for (int i = 0; i < 14; ++i) out.push_back(0);
  }
  tag("data");
  u32(static_cast<uint32_t>(samples.size()));
  for (uint8_t b : samples) out.push_back(b);
  out.resize(out.size() - static_cast<size_t>(cut));
  return out;
}

// Copies the floats in the machine's own byte order, which is the order WAV needs on a
// little-endian machine.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> v) {
  std::vector<uint8_t> out(v.size() * 4);
  std::memcpy(out.data(), v.begin(), out.size());
  return out;
}

// Integer samples are divided by half their range. 8-bit data is unsigned around 128, so 255 gives
// (255 - 128) / 128 = 127/128; 16-bit 0x4000 gives 16384 / 32768 = 0.5; 24-bit 0x800000 is the
// most negative value and gives -1. In the cut-off case the header promises 5 bytes and 4 remain,
// which is two whole 16-bit frames.
TEST(WavDecodeTest, SampleFormatsBecomeFloats) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int channels;
    std::vector<float> samples;
  } cases[] = {
      {"8-bit", Wav(1, 1, 8000, 8, {128, 255, 0}), 1, {0.0f, 127 / 128.0f, -1.0f}},
      {"16-bit stereo", Wav(1, 2, 44100, 16, {0x00, 0x40, 0x00, 0xC0}), 2, {0.5f, -0.5f}},
      {"24-bit", Wav(1, 1, 48000, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0x80}), 1, {0.5f, -1.0f}},
      {"32-bit", Wav(1, 1, 48000, 32, {0, 0, 0, 0x40}), 1, {0.5f}},
      {"float", Wav(3, 1, 22050, 32, FloatBytes({0.25f, -0.75f})), 1, {0.25f, -0.75f}},
      {"extensible 16-bit", Wav(1, 1, 16000, 16, {0x00, 0x20}, true), 1, {0.25f}},
      {"cut-off data keeps whole frames", Wav(1, 1, 8000, 16, {0x00, 0x40, 0x00, 0x20, 0x00}, false, 1), 1, {0.5f, 0.25f}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto clip = AudioClip::Decode(c.file.data(), c.file.size(), error);
    ASSERT_TRUE(clip) << c.name << ": " << error;
    EXPECT_EQ(clip->channels(), c.channels) << c.name;
    // Compared without tolerance: the expected values are fractions over powers of two, which a
    // float holds exactly.
    EXPECT_EQ(clip->data()->data, c.samples) << c.name;
  }
}

// A real OGG, encoded here from a known tone by the machine's oggenc.
TEST(OggDecodeTest, EncodedToneComesBackWithItsRateChannelsAndLength) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "WebAssembly runs no other programs";
#endif
  if (std::system("oggenc --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no oggenc on this machine";
  // 22050 / 2 = 11025 frames, each two channels of two bytes, so pcm ends up with 44100 bytes.
  const int rate = 22050, frames = rate / 2;  // half a second of 440 Hz, stereo
  std::vector<uint8_t> pcm;
  for (int i = 0; i < frames; ++i) {
    auto s = static_cast<int16_t>(std::sin(2 * 3.14159265 * 440 * i / rate) * 12000);
    for (int ch = 0; ch < 2; ++ch) {
      pcm.push_back(static_cast<uint8_t>(s & 0xFF));
      pcm.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("sg-ogg-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // A plain header with true sizes: oggenc reads only the simple form.
  std::vector<uint8_t> wav;
  // Writes the lowest `bytes` bytes of v, low byte first, so one helper serves both the 2-byte and
  // the 4-byte header fields.
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<uint8_t>(t[i]));
  };
  tag("RIFF");
  // The RIFF size counts everything after itself: 4 bytes for "WAVE", 24 for the fmt chunk and 8
  // for the data header make 36, plus the samples.
  put(static_cast<uint32_t>(36 + pcm.size()), 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);
  put(2, 2);
  put(rate, 4);
  put(rate * 4, 4);
  put(4, 2);
  put(16, 2);
  tag("data");
  put(static_cast<uint32_t>(pcm.size()), 4);
  for (uint8_t b : pcm) wav.push_back(b);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // oggenc opens the file.
  std::ofstream(dir / "tone.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  const std::string cmd = "oggenc -Q -s 1 -o " + (dir / "tone.ogg").string() + " " + (dir / "tone.wav").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string error;
  auto clip = AudioClip::LoadFile((dir / "tone.ogg").string(), error);
  // The clip is already in memory. Deleting before the next ASSERT matters because a failed ASSERT
  // leaves the test at once.
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->frequency(), rate);
  EXPECT_EQ(clip->channels(), 2);
  // Half a second, with 10 ms of room for the codec's block boundaries.
  EXPECT_NEAR(clip->length(), 0.5f, 0.01f);
  // The tone survives the lossy round trip: its loudest sample is near the original peak.
  float peak = 0;
  for (float v : clip->data()->data) peak = std::max(peak, std::fabs(v));
  // The tone was written with amplitude 12000, about 0.366 of full scale. Vorbis does not restore
  // exact samples, hence the tolerance.
  EXPECT_NEAR(peak, 12000 / 32768.0f, 0.05f);
}

// The page's music decoded a slice at a time gives the very samples of the one-go decode,
// however small the slices; a broken stream says so.
TEST(OggDecodeTest, SlicedDecodeMatchesTheWholeDecode) {
  std::string error;
  std::optional<std::string> bytes = Resources::ReadWholeFile(SKYGLIDE_SOURCE_DIR "/content/Sound/BGM/BGM_Lumetta.ogg", error);
  ASSERT_TRUE(bytes) << error;
  auto whole = AudioClip::Decode(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), error);
  ASSERT_TRUE(whole) << error;
  OggSliceDecoder sliced(*bytes);
  // Starts at 1 because the loop does not count the last Step, the one that returns true. A budget
  // of 0 makes each call do the least work it can.
  int slices = 1;
  while (!sliced.Step(0)) ++slices;
  auto clip = sliced.Take(error);
  ASSERT_TRUE(clip) << error;
  EXPECT_GT(slices, 100);  // one packet a slice
  EXPECT_EQ(clip->channels(), whole->channels());
  EXPECT_EQ(clip->frequency(), whole->frequency());
  // Ensures that the sample comparison covers a real stretch of music and not two nearly empty
  // clips.
  EXPECT_GT(whole->length(), 5.0f);
  EXPECT_TRUE(clip->data()->data == whole->data()->data);

  // Starts with the Ogg signature but has no valid pages. Take() gives nothing before the decoder
  // has finished; the first Step then reports the end, since a broken stream has nothing more to
  // decode, and Take() supplies the reason.
  OggSliceDecoder broken(std::string("OggS12345678"));
  EXPECT_FALSE(broken.Take(error));
  EXPECT_TRUE(broken.Step(1));
  EXPECT_FALSE(broken.Take(error));
  EXPECT_NE(error.find("broken Ogg Vorbis"), std::string::npos) << error;
}

TEST(WavDecodeTest, UnreadableFilesSayWhy) {
  // With no samples the file ends in the data chunk's 8-byte header (tag and size), so cutting 8
  // bytes leaves a file that stops right after the fmt chunk.
  std::vector<uint8_t> noData = Wav(1, 1, 8000, 16, {});
  noData.resize(noData.size() - 8);  // drop the data chunk header
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* error;
  } cases[] = {
      {"three channels", Wav(1, 3, 8000, 16, {0, 0, 0, 0, 0, 0}), "channel count 3"},
      {"12-bit", Wav(1, 1, 8000, 12, {0, 0}), "sample format 1 with 12 bits"},
      {"64-bit float", Wav(3, 1, 8000, 64, {0, 0, 0, 0, 0, 0, 0, 0}), "sample format 3 with 64 bits"},
      {"no rate", Wav(1, 1, 0, 16, {0, 0}), "sample rate 0"},
      {"no data chunk", noData, "no data chunk"},
      {"not a sound", {'R', 'I', 'F', 'X', 0, 0, 0, 0}, "not a WAV or Ogg"},
      {"broken ogg", {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8}, "broken Ogg Vorbis"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(AudioClip::Decode(c.file.data(), c.file.size(), error)) << c.name;
    // Matches only the telling part of the message, including the offending number where there is
    // one, so the rest of the wording can change.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

// ---- mixing ----------------------------------------------------------------------------

std::shared_ptr<const ClipSamples> Constant(float value, int frames, int rate, int channels = 1) {
  // A flat signal keeps its level whatever the resampling, so a test can read gain from the value
  // and duration from the count. `frames` is per channel: a stereo clip gets twice as many floats.
  auto s = std::make_shared<ClipSamples>();
  s->data.assign(static_cast<size_t>(frames) * channels, value);
  s->channels = channels;
  s->frequency = rate;
  return s;
}

// Mixes until the voice ends (or `limit` frames); returns the left channel.
std::vector<float> MixAll(Mixer& m, int limit = 10000) {
  std::vector<float> left, buf(2 * 100);
  // The limit is checked between blocks of 100, so the result can run up to 99 frames over it. It
  // also ends the loop for voices that never finish.
  while (static_cast<int>(left.size()) < limit && m.activeVoices() > 0) {
    m.Mix(buf.data(), 100);
    for (int i = 0; i < 100; ++i) left.push_back(buf[2 * i]);
  }
  return left;
}

// Counts non-zero samples, not frames: given an interleaved stereo buffer it counts both channels.
// It also ignores the silence that fills the last block after a voice has ended.
int Audible(const std::vector<float>& v) {
  int n = 0;
  for (float s : v) n += s != 0.0f;
  return n;
}

// The length is clip frames * output rate / clip rate / pitch: 480 * 48000 / 24000 = 960 at half
// rate, and 480 / 2 = 240 at pitch 2. Levels multiply, 0.25 * 0.5 * 0.5 = 0.0625, and six voices
// would sum to 1.5 but are held at 1.
TEST(MixerTest, RateAndPitchSetTheLengthVolumesScaleAndTheSumIsClamped) {
  struct Case {
    const char* name;
    int clipRate;
    float pitch, volume, gain;
    int voices;
    int audibleFrames;
    float level;
  } cases[] = {
      {"same rate", 48000, 1, 1, 1, 1, 480, 0.25f},
      {"half rate plays twice as long", 24000, 1, 1, 1, 1, 960, 0.25f},
      {"pitch 2 plays half as long", 48000, 2, 1, 1, 1, 240, 0.25f},
      {"pitch 0.5 plays twice as long", 48000, 0.5f, 1, 1, 1, 960, 0.25f},
      {"volume and one-shot scale multiply", 48000, 1, 0.5f, 0.5f, 1, 480, 0.0625f},
      {"six voices clamp at full scale", 48000, 1, 1, 1, 6, 480, 1.0f},
  };
  for (const Case& c : cases) {
    Mixer m(48000);
    auto ch = m.CreateChannel();
    m.SetChannel(ch, c.volume, c.pitch, false);
    for (int i = 0; i < c.voices; ++i) m.Play(ch, Constant(0.25f, 480, c.clipRate), c.gain, false, 0);  // 480 frames each
    std::vector<float> out = MixAll(m);
    EXPECT_NEAR(Audible(out), c.audibleFrames, 1) << c.name;
    // Frame 10 lies well inside even the shortest case, 240 frames, so the level is read away from
    // the end of the clip.
    EXPECT_FLOAT_EQ(out[10], c.level) << c.name;
  }
}

TEST(MixerTest, MonoFillsBothSidesAndStereoKeepsThem) {
  Mixer m(8000);
  auto ch = m.CreateChannel();
  auto stereo = std::make_shared<ClipSamples>();
  stereo->data = {0.5f, -0.5f, 0.5f, -0.5f};
  stereo->channels = 2;
  stereo->frequency = 8000;
  m.Play(ch, Constant(0.25f, 2, 8000), 1, false, 0);
  m.Play(ch, stereo, 1, false, 0);
  float out[4];
  m.Mix(out, 2);
  EXPECT_FLOAT_EQ(out[0], 0.75f);
  EXPECT_FLOAT_EQ(out[1], -0.25f);
}

// At 1000 Hz a block of 250 frames is exactly 0.25 s. The second block reaches 0.5 s only if the
// muted block used up its share of the clip.
TEST(MixerTest, MutedVoiceIsSilentButRunsOn) {
  Mixer m(1000);
  auto ch = m.CreateChannel();
  auto v = m.Play(ch, Constant(0.5f, 1000, 1000), 1, false, 0);
  std::vector<float> buf(2 * 250);
  m.SetChannel(ch, 1, 1, true);
  m.Mix(buf.data(), 250);
  EXPECT_EQ(Audible(buf), 0);
  EXPECT_NEAR(m.Position(v), 0.25, 1e-9);
  m.SetChannel(ch, 1, 1, false);
  m.Mix(buf.data(), 250);
  // 250 frames with both channels sounding give 500 non-zero samples.
  EXPECT_EQ(Audible(buf), 500);
  EXPECT_NEAR(m.Position(v), 0.5, 1e-9);
}

TEST(MixerTest, MovingOnWithoutOutputKeepsTheSameTimeAsMixing) {
  // The null device only moves voices on; positions and ends must match real mixing.
  Mixer mixed(48000), skipped(48000);
  std::vector<Mixer::VoiceId> a, b;
  for (Mixer* m : {&mixed, &skipped}) {
    auto ch = m->CreateChannel();
    m->SetChannel(ch, 1, 1.3f, false);
    // Ids are kept apart per mixer, since an id means something only to the mixer that issued it.
    // Both lists have the same order, so index i is the same sound in each.
    auto& ids = m == &mixed ? a : b;
    ids.push_back(m->Play(ch, Constant(0.1f, 3000, 22050), 1, false, 0));
    ids.push_back(m->Play(ch, Constant(0.1f, 1000, 8000), 1, true, 0));
    ids.push_back(m->Play(ch, Constant(0.1f, 2000, 48000), 1, false, 0.05));
  }
  std::vector<float> buf(2 * 800);
  // 12 blocks of 800 frames at 48000 Hz are 0.2 s. Comparing after every block, not just at the
  // end, shows the block in which the two mixers drift apart.
  for (int chunk = 0; chunk < 12; ++chunk) {
    mixed.Mix(buf.data(), 800);
    skipped.Mix(nullptr, 800);
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(mixed.IsPlaying(a[i]), skipped.IsPlaying(b[i])) << "voice " << i << ", chunk " << chunk;
      EXPECT_NEAR(mixed.Position(a[i]), skipped.Position(b[i]), 1e-6) << "voice " << i << ", chunk " << chunk;
    }
  }
  // Confirms that the run covered both outcomes: the first voice lasts 3000 / 22050 / 1.3, about
  // 0.105 s, and ends on the way, while the looped one goes on.
  EXPECT_FALSE(skipped.IsPlaying(b[0]));
  EXPECT_TRUE(skipped.IsPlaying(b[1]));
}

// ---- sources over time ------------------------------------------------------------------

class AudioSourceTest : public EngineTest {
 protected:
  // The base fixture comes first because the module is added to its engine. The null device needs
  // no sound hardware, so voices move on with the frames and the timings repeat exactly.
  void SetUp() override {
    EngineTest::SetUp();
    audio_ = std::make_unique<AudioModule>(platform::CreateNullAudioDevice());
    audio_->Init();
    engine_.AddModule(audio_.get());
  }
  void TearDown() override {
    engine_.RemoveModule(audio_.get());
    EngineTest::TearDown();
    // Freed only after the base teardown, so anything that teardown destroys can still reach the
    // audio module.
    audio_.reset();
    // The listener volume is global and would carry over into the next test.
    AudioListener::SetVolume(1);
  }
  std::shared_ptr<AudioClip> Clip(const char* path) {
    auto c = Resources::Load<AudioClip>(path);
    EXPECT_TRUE(c) << path;
    return c;
  }
  AudioSource* Source() { return GameObject::Create("speaker")->AddComponent<AudioSource>(); }
  // Frames (at 60 per second) until the source stops, up to `limit`.
  int FramesUntilStopped(AudioSource* s, int limit = 600) {
    // Returns 0 if the source is already silent and `limit` if it never stops, so an endless loop
    // shows up as a wrong count and not as a hang.
    for (int f = 0; f < limit; ++f) {
      if (!s->isPlaying()) return f;
      Frames(1);
    }
    return limit;
  }
  std::unique_ptr<AudioModule> audio_;
};

// Expected frames are 60 * (delay + length / pitch): 60 * 0.25 = 15 for blip, 7.5 rounded to 8 at
// pitch 2, and 60 * (0.5 + 0.25) = 45 with the delay.
TEST_F(AudioSourceTest, ClipsPlayForTheirLengthOverPitchAndDelay) {
  // 60 frames a second; clips: blip 0.25 s (11025 Hz), tone_stereo 0.5 s (4000 Hz, float).
  struct Case {
    const char* name;
    const char* clip;
    float pitch;
    double delay;
    bool oneShot;
    int frames;
  } cases[] = {
      {"one-shot length", "Sound/Test/blip", 1, 0, true, 15},
      {"clip length", "Sound/Test/blip", 1, 0, false, 15},
      {"stereo float at a low rate", "Sound/Test/tone_stereo", 1, 0, false, 30},
      {"pitch 2 halves it", "Sound/Test/blip", 2, 0, false, 8},
      {"pitch 0.5 doubles it", "Sound/Test/blip", 0.5f, 0, false, 30},
      {"delay comes first", "Sound/Test/blip", 1, 0.5, false, 45},
  };
  for (const Case& c : cases) {
    AudioSource* s = Source();
    s->SetPitch(c.pitch);
    if (c.oneShot) {
      s->PlayOneShot(Clip(c.clip), 0.5f);
    } else {
      s->SetClip(Clip(c.clip));
      s->Play(c.delay);
    }
    // Must hold before any frame has run, and for the delayed case as well: a source waiting to
    // start already counts as playing.
    EXPECT_TRUE(s->isPlaying()) << c.name;
    EXPECT_NEAR(FramesUntilStopped(s), c.frames, 1) << c.name;
  }
}

TEST_F(AudioSourceTest, DelayedClipWaitsAtItsStartAndLoopsKeepPlaying) {
  AudioSource* s = Source();
  s->SetClip(Clip("Sound/Test/loop_1s"));
  s->PlayDelayed(0.5f);
  Frames(15);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.0f) << "still waiting";
  // 45 frames in all are 0.75 s; less the 0.5 s delay, that leaves 0.25 s of the clip played.
  Frames(30);
  EXPECT_NEAR(s->time(), 0.25f, 0.02f);

  AudioSource* looped = Source();
  looped->SetClip(Clip("Sound/Test/loop_1s"));
  looped->SetLoop(true);
  looped->Play();
  Frames(150);  // 2.5 s
  EXPECT_TRUE(looped->isPlaying());
  EXPECT_NEAR(looped->time(), 0.5f, 0.02f);
  // The loop stands at 0.5 s of 1 s, so with looping off it has half a second left, 30 frames.
  looped->SetLoop(false);  // ends at the end of this turn
  EXPECT_NEAR(FramesUntilStopped(looped), 30, 1);
}

TEST_F(AudioSourceTest, MuteKeepsThePositionAndStopEndsEverything) {
  AudioSource* s = Source();
  s->SetClip(Clip("Sound/Test/loop_1s"));
  s->Play();
  Frames(15);
  s->SetMute(true);
  Frames(15);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.5f, 0.02f) << "muted time runs on";
  s->SetMute(false);
  // 15 audible and 15 muted frames have used 0.5 s of the 1 s clip, leaving 30. A mute that paused
  // would leave 45.
  EXPECT_NEAR(FramesUntilStopped(s), 30, 1) << "unmuted where it would be";

  s->Play();
  // Two voices now belong to this source, its clip and the one-shot. Stop() has to end both, which
  // the voice count of 0 confirms.
  s->PlayOneShot(Clip("Sound/Test/blip"));
  Frames(3);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.0f);
  EXPECT_EQ(Audio::mixer().activeVoices(), 0);
}

TEST_F(AudioSourceTest, PlayRestartsAndDisablingStops) {
  AudioSource* s = Source();
  s->SetClip(Clip("Sound/Test/blip"));
  s->Play();
  Frames(10);
  s->Play();  // from the beginning again
  // A full 15 frames again; had the second Play() merely continued, about 5 would be left.
  EXPECT_NEAR(FramesUntilStopped(s), 15, 1);

  s->Play();
  s->gameObject()->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  Log::Capture log;
  // Playing on an inactive object starts nothing and logs a warning, so the mistake does not go
  // unnoticed.
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(Logged(log, LogLevel::Warning, "disabled audio source"));
}

TEST_F(AudioSourceTest, PrefabSourcesReadTheirFieldsAndPlayOnAwake) {
  auto prefab = Prefab::FromJson(nlohmann::json::parse(R"({
    "name": "music",
    "components": [
      {"type": "AudioSource", "clip": "Sound/Test/loop_1s", "loop": true, "volume": 0.5, "pitch": 2},
      {"type": "AudioSource", "clip": "Sound/Test/blip", "playOnAwake": false, "mute": true}
    ]
  })"), "Tests/music");
  // The first source leaves out playOnAwake and still starts, so the default is on; the second
  // turns it off explicitly.
  GameObject* go = Instantiate(prefab);
  ASSERT_TRUE(go);
  std::vector<AudioSource*> sources;
  go->GetComponents(sources);
  ASSERT_EQ(sources.size(), 2u);
  AudioSource* music = sources[0];
  EXPECT_TRUE(music->isPlaying());
  EXPECT_TRUE(music->loop());
  EXPECT_FLOAT_EQ(music->volume(), 0.5f);
  EXPECT_FALSE(sources[1]->isPlaying());
  EXPECT_TRUE(sources[1]->mute());
  Frames(45);  // 0.75 s at pitch 2: one and a half turns of the 1 s loop
  EXPECT_TRUE(music->isPlaying());
  EXPECT_NEAR(music->time(), 0.5f, 0.02f);
}

// The two failures stay distinguishable: a missing file gives exactly "not found", while a damaged
// one is also logged as an error with its path and passes on the decoder's own reason.
TEST_F(AudioSourceTest, MissingAndCorruptClipsAreReportedAndPlayNothing) {
  Log::Capture log;
  std::string error;
  EXPECT_FALSE(Resources::Load<AudioClip>("Sound/Test/none", &error));
  EXPECT_EQ(error, "not found");
  EXPECT_FALSE(Resources::Load<AudioClip>("Sound/Test/corrupt", &error));
  EXPECT_TRUE(Logged(log, LogLevel::Error, "Sound/Test/corrupt"));
  EXPECT_NE(error.find("broken fmt chunk"), std::string::npos) << error;

  AudioSource* s = Source();
  // A null clip is accepted without a crash by both ways of playing, so game code need not check
  // whether a load succeeded.
  s->SetClip(nullptr);
  s->Play();
  s->PlayOneShot(nullptr);
  Frames(2);
  EXPECT_FALSE(s->isPlaying());
}

// ---- a device whose output opens late --------------------------------------------------

// Opens its output only when asked to start (as the page's does), at its own rate, or fails then.
class LateDevice final : public platform::AudioDevice {
 public:
  // The counter belongs to the test because AudioModule takes ownership of the device; the test
  // needs the count without holding on to the device.
  LateDevice(int* starts, bool fails) : starts_(starts), fails_(fails) {}
  // Succeeds without any output and keeps the callback, which this device never calls. The 48000
  // it reports until Start() is therefore provisional.
  bool Open(int, platform::AudioCallback cb, std::string&) override {
    cb_ = std::move(cb);
    return true;
  }
  void Close() override { cb_ = nullptr; }
  int sampleRate() const override { return rate_; }
  const char* Name() const override { return "late"; }
  bool Start(std::string& error) override {
    // Counted before the failure check, so a refused start counts too and a repeated attempt would
    // show up.
    ++*starts_;
    if (fails_) {
      error = "refused";
      return false;
    }
    rate_ = 22050;
    return true;
  }

 private:
  int* starts_;
  bool fails_;
  int rate_ = 48000;
  platform::AudioCallback cb_;
};

using LateAudioTest = EngineTest;

TEST_F(LateAudioTest, OutputOpensOnceTheViewIsUncoveredAndAFailureRunsSilent) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "start fails" : "start opens");
    int starts = 0;
    Log::Capture log;
    AudioModule audio(std::make_unique<LateDevice>(&starts, fails));
    audio.Init();
    engine_.AddModule(&audio);
    GameObject* cover = GameObject::Create("cover");
    RenderSettings::screenCover = cover;
    Frames(3);
    EXPECT_EQ(starts, 0) << "not while a loading screen covers the view";
    EXPECT_EQ(Audio::mixer().outputRate(), 48000);
    // The cover stays assigned and is only made inactive, which is enough to count as uncovered.
    cover->SetActive(false);
    Frames(3);
    EXPECT_EQ(starts, 1) << "once, on the first uncovered frame";
    if (!fails) {
      // On success the module keeps this device and the mixer changes from 48000 to 22050. On
      // failure it falls back to the null device, the mixer keeps its old rate, and the game runs
      // on without sound.
      EXPECT_STREQ(audio.deviceName(), "late");
      EXPECT_EQ(Audio::mixer().outputRate(), 22050) << "the mix follows the output's own rate";
    } else {
      EXPECT_TRUE(Logged(log, LogLevel::Warning, "no sound device (refused)"));
      EXPECT_STREQ(audio.deviceName(), "null");
      EXPECT_EQ(Audio::mixer().outputRate(), 48000);
    }
    // `audio` is a local of this round, so the engine must let go of its address before it is
    // destroyed. The cover and the mixer rate are global; left as they are, the second round would
    // start at 22050.
    engine_.RemoveModule(&audio);
    RenderSettings::screenCover = Ref<GameObject>{};
    Audio::mixer().SetOutputRate(48000);
  }
}

}  // namespace
}  // namespace sg::test
