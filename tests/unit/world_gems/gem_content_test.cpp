// The committed gem content: every level a run can reach has layouts, every
// slot floats over its own block, and the generator still writes what is committed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/resources/prefab.h"
#include "engine/resources/resources.h"
#include "game/util/NumberRange.h"
#include "game/world/GemController.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

constexpr float kTheta = 33.690068f;  // the track's pitch: 12 down per 18 forward

class GemContentTest : public EngineTest {
 protected:
  std::vector<std::shared_ptr<Prefab>> Layouts() {
    std::vector<std::shared_ptr<Prefab>> out;
    for (const std::string& name : Resources::List(GemController::kLayoutFolder))
      if (!PublicMethod::GetIndex(name).empty())
        out.push_back(Resources::Load<Prefab>(std::string(GemController::kLayoutFolder) + "/" + name));
    return out;
  }
};

TEST_F(GemContentTest, EveryReachableLevelHasLayoutsAndMoreGemsLater) {
  auto layouts = Layouts();
  ASSERT_GT(layouts.size(), 10u);
  auto gemsAt = [&](int level, int& count) {
    int total = 0;
    count = 0;
    for (auto& l : layouts)
      if (PublicMethod::HasIndex(l->name(), level)) {
        ++count;
        total += static_cast<int>(l->json()["children"][0]["children"].size());
      }
    return count ? total / count : 0;
  };
  int firstAverage = 0, lastAverage = 0;
  // Level 2 is the first to carry gems (z 100 and on); a run of several minutes stays far below 999.
  for (int level = 2; level <= 999; ++level) {
    int count = 0;
    int average = gemsAt(level, count);
    ASSERT_GT(count, 1) << "level " << level;
    if (level == 2) firstAverage = average;
    lastAverage = average;
  }
  EXPECT_GT(lastAverage, firstAverage);
  // Kept short: a pooled gem takes the layout's name without a heap copy.
  for (auto& l : layouts) EXPECT_LE(l->name().size(), 15u) << l->name();
}

TEST_F(GemContentTest, SlotsFloatAboveTheLineWithinTheirBlock) {
  const float s = std::sin(kTheta * 3.14159265f / 180), c = std::cos(kTheta * 3.14159265f / 180);
  for (auto& l : Layouts()) {
    const auto& slots = l->json()["children"][0]["children"];
    ASSERT_FALSE(slots.empty()) << l->name();
    for (const auto& slot : slots) {
      const auto& p = slot["transform"]["position"];
      float x = p[0].get<float>(), y = p[1].get<float>(), z = p[2].get<float>();
      // Height over the downhill line through the deck, measured square to it.
      float height = y * c + z * s;
      EXPECT_GT(height, 0.7f) << l->name();
      EXPECT_LT(height, 1.6f) << l->name();
      EXPECT_GE(z, 0.0f) << l->name();
      EXPECT_LT(z, 18.0f) << l->name() << ": past its block, it would leave with the next one";
      EXPECT_LE(std::abs(x), 5.0f) << l->name();
    }
  }
  auto gem = Resources::Load<Prefab>(GemController::kGemPath);
  ASSERT_TRUE(gem);
  EXPECT_EQ(gem->json().value("tag", ""), "Gem");
  EXPECT_TRUE(Resources::Load<Prefab>(GemController::kGetEffectPath));
}

#ifndef __EMSCRIPTEN__
TEST(GemGenerator, MatchesTheCommittedContent) {
  std::string out;
  FILE* p = popen("/usr/bin/python3 " SKYGLIDE_SOURCE_DIR "/tools/gen_gems.py --check 2>&1", "r");
  ASSERT_TRUE(p);
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  EXPECT_EQ(pclose(p), 0) << out;
}
#endif

}  // namespace
}  // namespace sg::test
