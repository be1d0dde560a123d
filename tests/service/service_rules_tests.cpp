// The request rules on their own: names, achievement ids, save text, the
// plausibility bound and the cloud-save conflict rule.
#include <gtest/gtest.h>

#include "service/Auth.h"
#include "service/Rules.h"

using namespace sgs;

TEST(ServiceRules, DisplayNames) {
  struct Case {
    const char* raw;
    const char* cleaned;  // nullptr: refused
  };
  const Case cases[] = {
      {"Glider", "Glider"},
      {"  sky   glider  ", "sky glider"},           // trimmed, inner runs become one space
      {"Ämélie", "Ämélie"},                          // precomposed letters
      {"Ame\xCC\x81lie", "Ame\xCC\x81lie"},          // a combining accent counts with its letter
      {"\xD9\x86\xD8\xAC\xD9\x85\xD8\xA9", "\xD9\x86\xD8\xAC\xD9\x85\xD8\xA9"},  // Arabic, 4 letters
      {"\xE0\xB8\x94\xE0\xB8\xB2\xE0\xB8\xA7\xE0\xB9\x80\xE0\xB8\x94\xE0\xB9\x88\xE0\xB8\x99",
       "\xE0\xB8\x94\xE0\xB8\xB2\xE0\xB8\xA7\xE0\xB9\x80\xE0\xB8\x94\xE0\xB9\x88\xE0\xB8\x99"},  // Thai with a tone mark
      {"\xE7\xA9\xBA\xE3\x81\xAE\xE6\x97\x85", "\xE7\xA9\xBA\xE3\x81\xAE\xE6\x97\x85"},  // 3 CJK characters
      {"ab", nullptr},                                   // too short
      {"  a b  ", "a b"},                                // the inner space counts
      {"abcdefghijklmnopqrstu", nullptr},                // 21 characters
      {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},  // 20
      {"ab\x07" "cd", nullptr},                          // control character
      {"ab\tcd", nullptr},
      {"evil\xE2\x80\xAE" "txt", nullptr},               // right-to-left override
      {"zero\xE2\x80\x8Bwidth", nullptr},                // zero-width space
      {"pua\xEE\x80\x80x", nullptr},                     // private use
      {"bad\xC3", nullptr},                              // cut UTF-8
      {"over\xC0\xAFlong", nullptr},                     // overlong '/'
      {"sur\xED\xA0\x80x", nullptr},                     // encoded surrogate
      {"\xCC\x81" "abc", nullptr},                       // starts with a combining mark
      {"za\xCC\x81\xCC\x82\xCC\x83\xCC\x84lgo", nullptr},  // four marks stacked
      {"        ", nullptr},
  };
  for (const Case& c : cases) {
    std::string why;
    std::optional<std::string> got = CleanDisplayName(c.raw, why);
    if (c.cleaned) {
      ASSERT_TRUE(got) << "refused '" << c.raw << "': " << why;
      EXPECT_EQ(*got, c.cleaned);
    } else {
      EXPECT_FALSE(got) << "accepted '" << c.raw << "'";
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(ServiceRules, AchievementIdsAndSaveText) {
  EXPECT_TRUE(ValidAchievementId("CgkI8bW-_ub4EAIQAQ"));
  EXPECT_TRUE(ValidAchievementId("com.studio.skyglide.distance1000"));
  EXPECT_FALSE(ValidAchievementId(""));
  EXPECT_FALSE(ValidAchievementId("a b"));
  EXPECT_FALSE(ValidAchievementId("x'; DROP TABLE scores; --"));
  EXPECT_FALSE(ValidAchievementId(std::string(65, 'a')));

  struct Case {
    std::string text;
    bool ok;
  };
  const Case saves[] = {
      {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v", true},  // 48 bytes
      {"ZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXp7fH1+f4CBgoM=", true},                      // 32 bytes, padded
      {"", false},
      {"{\"gemCount\":99999}", false},                       // plain JSON, not the game's cipher text
      {"AAECAwQFBgcICQoLDA0ODw", false},                     // not a multiple of 4
      {"AAECAwQFBgcICQoLDA0ODxAR", false},                   // 18 bytes: not whole blocks
      {"AAEC=wQFBgcICQoLDA0ODw==", false},                   // padding in the middle
      {std::string(kMaxSaveChars + 4, 'A'), false},          // over the bound
  };
  for (const Case& c : saves) {
    std::string why;
    EXPECT_EQ(LooksLikeEncryptedSave(c.text, why), c.ok) << c.text.substr(0, 40) << ": " << why;
  }
}

TEST(ServiceRules, PlausibilityAndConflicts) {
  Plausibility p{100, 50};
  EXPECT_TRUE(PlausibleRun(1050, 10, p));
  EXPECT_FALSE(PlausibleRun(1051, 10, p));
  EXPECT_TRUE(PlausibleRun(50, 0, p));
  EXPECT_FALSE(PlausibleRun(-1, 10, p));
  EXPECT_FALSE(PlausibleRun(10, -1, p));

  // (have stored, stored version, stored played, base version, incoming played) -> incoming wins
  EXPECT_TRUE(IncomingSaveWins(false, 0, 0, 0, 0));      // first save
  EXPECT_TRUE(IncomingSaveWins(true, 3, 500, 3, 100));   // the writer saw the stored copy: its choice
  EXPECT_FALSE(IncomingSaveWins(true, 3, 500, 2, 100));  // stale, shorter play: the stored copy stays
  EXPECT_TRUE(IncomingSaveWins(true, 3, 500, 2, 600));   // stale, longer play: replaces
  EXPECT_TRUE(IncomingSaveWins(true, 3, 500, 0, 500));   // never loaded, same play: the newer write
}

TEST(ServiceRules, TokensAreRandomAndHashed) {
  std::string a = NewToken(), b = NewToken();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_EQ(BearerToken("Bearer " + a), a);
  EXPECT_FALSE(BearerToken("Bearer " + a.substr(1)));
  EXPECT_FALSE(BearerToken("Basic " + a));
  EXPECT_FALSE(BearerToken("Bearer " + std::string(64, 'G')));
  // SHA-256 of "abc".
  EXPECT_EQ(TokenHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
