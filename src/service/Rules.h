// The service's rules for what a request may carry, kept apart from the
// transport and the storage so they can be tested and fuzzed on their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sgs {

// A display name: valid UTF-8, 3 to 20 characters after trimming, no control,
// format, private-use or unassigned-looking code points, and no pile of
// combining marks. Inner runs of white space become one space. Returns the
// cleaned name, or nothing with `why` set.
std::optional<std::string> CleanDisplayName(std::string_view raw, std::string& why);
constexpr int kNameMinChars = 3;
constexpr int kNameMaxChars = 20;

// Achievement ids as the platforms issue them: letters, digits, '.', '-', '_'.
bool ValidAchievementId(std::string_view id);

// The game's encrypted save text: Base64 of whole AES blocks, within the bound.
constexpr size_t kMaxSaveChars = 64 * 1024;
bool LooksLikeEncryptedSave(std::string_view text, std::string& why);

// A run cannot cover more track than the top speed allows for its play time.
struct Plausibility {
  double maxSpeed = 250;    // track units per second, boosters included
  double allowance = 300;   // the start block and a flight's lead
};
bool PlausibleRun(int64_t distance, double playTime, const Plausibility& p);

// Cloud-save conflicts: a writer that saw the copy now stored always
// replaces it; a writer that did not (another device saved meanwhile, or it
// never loaded) wins only with at least as long a played time, so the
// longest-played copy is what both devices end up with.
bool IncomingSaveWins(bool haveStored, int64_t storedVersion, int64_t storedPlayedTime, int64_t baseVersion,
                      int64_t incomingPlayedTime);

}  // namespace sgs
