// The data folder's files survive a full disk, and the log stays bounded; content that the
// web page streams in later reaches the materials that asked for it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace sg {
namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own. Process id and test name in the path keep parallel runs
// apart, and whatever an earlier run with the same id left behind is removed before use.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sg_durable_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

using DurableFilesTest = ScratchDir;

// Makes a write fail halfway and checks that the old content is intact, the temporary file is
// gone, and a later write succeeds.
TEST_F(DurableFilesTest, FullDiskKeepsTheOldFileWhole) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "node's file system has no size limit to hit";
#endif
  const std::string file = Path("game.dat");
  ASSERT_TRUE(platform::WriteFileAtomic(file, "old record"));

  // The OS refuses writes past 4 KB, as a full disk would.
  platform::ReportFullFileWrites();
  // RLIMIT_FSIZE caps the size of any file this process writes, and exceeding it raises a signal
  // that ends the process by default. Just the soft limit is lowered, so it can be raised again
  // without special rights.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tiny = saved;
  tiny.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  std::string error;
  // 64 KB is sixteen times the limit, so the write cannot finish.
  bool ok = platform::WriteFileAtomic(file, std::string(64 * 1024, 'n'), &error);
  ::setrlimit(RLIMIT_FSIZE, &saved);

  // Results are checked after the limit is back, as it would also cut off the test run's own
  // output if that went to a file.
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_TRUE(platform::ReadFile(file).value_or("") == "old record");
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  // And the next write, with room again, goes through.
  EXPECT_TRUE(platform::WriteFileAtomic(file, "new record"));
  EXPECT_EQ(platform::ReadFile(file).value_or(""), "new record");
}

TEST_F(DurableFilesTest, MissingFolderIsAnErrorNotACrash) {
  std::string error;
  EXPECT_FALSE(platform::WriteFileAtomic(Path("no/such/folder/x"), "x", &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

// Writes 200 lines of more than 90 bytes, over 18,000 in all, so the 2000-byte limit is passed
// several times. One older file may remain, never a second. The bound of 2200 leaves room for a
// line that crosses the limit.
TEST_F(DurableFilesTest, LogFileRotatesPastItsLimit) {
  const std::string log = Path("skyglide.log");
  Log::SetEchoToStderr(false);
  Log::SetFile(log, 2000);
  const std::string line(90, 'x');
  for (int i = 0; i < 200; ++i) Log::Info(line + std::to_string(i));
  Log::SetFile("");
  Log::SetEchoToStderr(true);

  ASSERT_TRUE(fs::exists(log + ".1"));
  EXPECT_LE(fs::file_size(log), 2200u);
  EXPECT_LE(fs::file_size(log + ".1"), 2200u);
  EXPECT_FALSE(fs::exists(log + ".2"));
  // The newest line is in the current file, whole.
  std::string text = platform::ReadFile(log).value_or("");
  EXPECT_NE(text.find(line + "199\n"), std::string::npos);
}

// Two lines of 600 bytes fit the limit of 1000 singly but not together. If the second SetFile
// started counting from zero, both would land in one file and no rotated copy would appear.
TEST_F(DurableFilesTest, LogFileKeepsAppendingAcrossRuns) {
  const std::string log = Path("skyglide.log");
  Log::SetEchoToStderr(false);
  Log::SetFile(log, 1000);
  Log::Info(std::string(600, 'a'));
  Log::SetFile(log, 1000);  // a new run counts what is already there
  Log::Info(std::string(600, 'b'));
  Log::SetFile("");
  Log::SetEchoToStderr(true);
  EXPECT_TRUE(fs::exists(log + ".1"));
  EXPECT_LE(fs::file_size(log), 1000u);
}

// Points Resources at the scratch directory, with a material whose texture file is absent until
// LandTexture writes it.
class StreamedContentTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    oldRoot_ = Resources::Root();
    Resources::SetRoot(dir_.string());
    fs::create_directories(dir_ / "Materials");
    fs::create_directories(dir_ / "Textures");
    std::ofstream(dir_ / "Materials/Late.json")
        << R"({"shader": "Unlit/Color", "properties": {"_MainTex": "Textures/Later"}})";
  }
  // Streaming and the root are global state, so both are put back for the tests that follow,
  // before the directory they point to is deleted.
  void TearDown() override {
    platform::SetContentStreamingForTest(false);
    Resources::SetRoot(oldRoot_);
    ScratchDir::TearDown();
  }
  void LandTexture() {
    // The 1x1 PNG the stream would bring.
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
        0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9,
        0xfe, 0x92, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The stream is a temporary that closes at the end of this statement, so the whole image is on
    // disk when the function returns.
    std::ofstream(dir_ / "Textures/Later.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
  }
  std::string oldRoot_;
};

// The file must exist before the landing is announced. The material that is already loaded then
// gains its texture without being loaded again.
TEST_F(StreamedContentTest, MaterialTakesItsTextureWhenTheStreamLands) {
  platform::SetContentStreamingForTest(true);
  Log::Capture log;
  auto m = Resources::Load<Material>("Materials/Late");
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->GetTexture("_MainTex"));
  EXPECT_TRUE(log.lines().empty()) << "a file still on its way is not a fault";
  LandTexture();
  platform::ContentStreamLanded();
  auto t = m->GetTexture("_MainTex");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->path(), "Textures/Later");
  EXPECT_FALSE(Resources::Streaming());
}

TEST_F(StreamedContentTest, WithNothingComingAMissingTextureWarnsAtOnce) {
  Log::Capture log;
  auto m = Resources::Load<Material>("Materials/Late");
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->GetTexture("_MainTex"));
  EXPECT_FALSE(log.lines().empty());
  // With no stream pending, registering a callback is refused and the callback does not run, so a
  // caller must look at the result rather than wait.
  EXPECT_FALSE(Resources::WhenStreamed([] { FAIL() << "nothing is coming"; }));
}

// The returned material is dropped at once, which leaves the cache as its holder. Clearing that
// frees it while its request for the texture is still open. Reaching the end without a crash is
// the test.
TEST_F(StreamedContentTest, AMaterialGoneBeforeTheStreamIsLeftAlone) {
  platform::SetContentStreamingForTest(true);
  Resources::Load<Material>("Materials/Late");
  Resources::ClearCache();  // the only holder lets go
  LandTexture();
  platform::ContentStreamLanded();  // must not touch the freed material
  SUCCEED();
}

}  // namespace
}  // namespace sg
