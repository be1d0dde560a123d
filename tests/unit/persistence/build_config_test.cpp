/*
 * Checks the build settings: lookups by dotted key with a type, the fallback to defaults, broken
 * text, and loading on first use from Config/build.json under the resource root. The settings and
 * the root are static, so the fixture resets the one and restores the other around each test. A
 * test either hands over JSON text directly or points the root at a folder and lets a lookup or
 * Load read the file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "game/util/BuildConfig.h"

namespace sg {
namespace {

namespace fs = std::filesystem;

// Level and text must match on the same line, so a warning with the same words does not count.
bool ConfigHasError(const Log::Capture& log, const std::string& part) {
  for (const LogLine& l : log.lines())
    if (l.level == LogLevel::Error && l.text.find(part) != std::string::npos) return true;
  return false;
}

class BuildConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    oldRoot_ = Resources::Root();
    // Forgets settings loaded by earlier tests in this process; otherwise the first lookup would
    // find them and read no file.
    BuildConfig::Reset();
  }
  void TearDown() override {
    Resources::SetRoot(oldRoot_);
    BuildConfig::Reset();
    Log::SetEchoToStderr(true);
  }
  std::string oldRoot_;
};

TEST_F(BuildConfigTest, DottedKeysAndTypedLookups) {
  ASSERT_TRUE(BuildConfig::LoadFromText(
      R"({"save":{"key":"k"},"ads":{"unit":{"GemReward":"ca-1"},"test":true,"retries":3,"delay":0.5,"ids":[1,2]}})"));
  EXPECT_EQ(BuildConfig::GetString("save.key"), "k");
  EXPECT_EQ(BuildConfig::GetString("ads.unit.GemReward", "none"), "ca-1");
  EXPECT_EQ(BuildConfig::GetBool("ads.test"), true);
  EXPECT_EQ(BuildConfig::GetInt("ads.retries"), 3);
  EXPECT_EQ(BuildConfig::GetNumber("ads.delay"), 0.5);
  // A whole number can be read as a number, 3 as 3.0, but not the other way round: asking for 0.5
  // as an int below gives the default instead of a rounded value.
  EXPECT_EQ(BuildConfig::GetNumber("ads.retries"), 3.0);
  EXPECT_EQ(BuildConfig::GetJson("ads.ids"), "[1,2]");
  EXPECT_TRUE(BuildConfig::Has("ads.unit"));

  // Absent keys and wrong types fall back to the default.
  EXPECT_EQ(BuildConfig::GetString("save.missing"), std::nullopt);
  // "save.key" holds a string, so the path cannot go deeper and the lookup counts as absent.
  EXPECT_EQ(BuildConfig::GetString("save.key.deeper"), std::nullopt);
  EXPECT_EQ(BuildConfig::GetString("ads.retries"), std::nullopt);
  EXPECT_EQ(BuildConfig::GetString("ads.retries", "d"), "d");
  EXPECT_EQ(BuildConfig::GetInt("ads.delay", -1), -1);
  EXPECT_EQ(BuildConfig::GetInt("save.key", 7), 7);
  EXPECT_EQ(BuildConfig::GetBool("ads.retries", false), false);
  EXPECT_FALSE(BuildConfig::Has(""));
  EXPECT_FALSE(BuildConfig::Has("ads."));
  EXPECT_EQ(BuildConfig::GetJson("nothing"), "");
}

TEST_F(BuildConfigTest, BrokenTextLeavesTheSettingsEmpty) {
  for (const char* text : {"", "{", "[1,2]", "\"key\"", "{\"a\":1,}"}) {
    // Loads good settings before each broken text, so the missing "a" afterwards proves that a
    // failed load drops the old values instead of keeping them. The settings still count as
    // loaded.
    BuildConfig::LoadFromText(R"({"a":1})");
    Log::Capture log;
    EXPECT_FALSE(BuildConfig::LoadFromText(text, "test.json")) << text;
    EXPECT_TRUE(ConfigHasError(log, "test.json is not a JSON object")) << text;
    EXPECT_FALSE(BuildConfig::Has("a")) << text;
    EXPECT_TRUE(BuildConfig::IsLoaded());
  }
}

TEST_F(BuildConfigTest, ReadOnFirstUseFromTheContentFolder) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("sg-config-" + std::to_string(::getpid()));
  fs::create_directories(root / "Config");
  Resources::SetRoot(root.string());

  Log::Capture log;
  EXPECT_EQ(BuildConfig::GetString("save.key"), std::nullopt);
  EXPECT_TRUE(ConfigHasError(log, "Config/build.json not found"));

  std::ofstream(root / "Config" / "build.json") << R"({"save":{"key":"from-file"}})";
  // Drops the result of the failed first try, so that the next lookup reads the file that now
  // exists.
  BuildConfig::Reset();
  EXPECT_FALSE(BuildConfig::IsLoaded());
  EXPECT_EQ(BuildConfig::GetString("save.key"), "from-file");
  EXPECT_TRUE(BuildConfig::IsLoaded());
  fs::remove_all(root);
}

// The shipped settings must hold a usable save key, or no save can be written.
TEST_F(BuildConfigTest, ShippedSettingsHoldA32CharacterSaveKey) {
  Resources::SetRoot(SKYGLIDE_SOURCE_DIR "/content");
  ASSERT_TRUE(BuildConfig::Load());
  const std::optional<std::string> key = BuildConfig::GetString("save.key");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->size(), 32u);
  // The limits leave out the space, 0x20, and the delete character, 0x7F, in line with the key
  // check made when a save is written.
  for (char c : *key) EXPECT_TRUE(c > 0x20 && c < 0x7F) << "not printable ASCII: " << static_cast<int>(c);
}

}  // namespace
}  // namespace sg
