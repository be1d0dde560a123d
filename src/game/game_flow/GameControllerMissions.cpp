// Avatar unlock missions: the progress of the one running mission (that of
// avatar currentAvatarUnlockTID + 1), its completion and its texts.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/log.h"
#include "game/data/DataTables.h"
#include "game/game_flow/AvatarUnlockType.h"
#include "game/game_flow/GameController.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "game/util/Format.h"

namespace sg {

namespace {

// Indexed by the enumerator's value: ParseAvatarUnlockType casts a position to the enum and
// AvatarUnlockTypeName casts back. Reordering or inserting a name here without the same change in
// the enum would shift what a row's Category means.
constexpr const char* kTypeNames[] = {"score_once", "score_total", "gem_once",  "gem_total", "combo_once",
                                      "combo_total", "buy",        "playtime", "ad"};

// Looked up afresh on each call, so it follows the save when the mission TID moves on. Null when
// the table has no row for that TID, which the callers treat as no mission running.
const LT_AvatarUnlockTable* CurrentMissionRow() {
  return LT_AvatarUnlockTable::Get(GameSaveFile::Data().CurrentAvatarUnlockMissionTID());
}

// Folds a missing row and an unknown Category into the same empty result, so a caller that gets a
// value also knows that row is not null.
std::optional<AvatarUnlockType> TypeOf(const LT_AvatarUnlockTable* row) {
  return row ? ParseAvatarUnlockType(row->Category) : std::nullopt;
}

// Up to 7 significant digits, no trailing zeros: 1000 stays 1000, 2.5 stays 2.5.
std::string MissionNumber(float v) { return Format("{0:G7}", v); }

}  // namespace

// The match is exact and case-sensitive: "ad" parses, "Ad" gives nullopt.
std::optional<AvatarUnlockType> ParseAvatarUnlockType(std::string_view category) {
  for (size_t i = 0; i < std::size(kTypeNames); ++i)
    if (category == kTypeNames[i]) return static_cast<AvatarUnlockType>(i);
  return std::nullopt;
}

// A value outside the list gives an empty string; a negative one turns into a huge index in the
// cast and fails the same range test.
const char* AvatarUnlockTypeName(AvatarUnlockType type) {
  auto i = static_cast<size_t>(type);
  return i < std::size(kTypeNames) ? kTypeNames[i] : "";
}

// Folds the run's counters into the saved progress. The total kinds and playtime add to what is
// stored, so a second call for the same run would count it twice.
void GameController::UpdateMission() {
  const LT_AvatarUnlockTable* row = CurrentMissionRow();
  if (!row) return;
  float& progress = GameSaveFile::Data().currentAvatarUnlockMissionValue;
  if (std::optional<AvatarUnlockType> type = TypeOf(row)) {
    switch (*type) {
      // The score_once and gem_once kinds hold the latest run alone: with a target of 500, a run
      // of 300 followed by one of 200 leaves 200.
      case AvatarUnlockType::score_once: progress = static_cast<float>(CurrentPlayerDistance); break;
      case AvatarUnlockType::score_total: progress += static_cast<float>(CurrentPlayerDistance); break;
      case AvatarUnlockType::gem_once: progress = static_cast<float>(gemCount); break;
      case AvatarUnlockType::gem_total: progress += static_cast<float>(gemCount); break;
      case AvatarUnlockType::combo_once:
        // Unlike the other once kinds this keeps the higher value, so a weaker run does not lower
        // the stored combo.
        progress = std::max(progress, static_cast<float>(BestComboCount));
        break;
      case AvatarUnlockType::combo_total: progress += static_cast<float>(TotalComboCount); break;
      case AvatarUnlockType::playtime:
        // Counts runs rather than time: each run that reaches minimumPlayDistance adds 1, a
        // shorter one adds nothing.
        if (static_cast<float>(CurrentPlayerDistance) >= minimumPlayDistance) progress += 1;
        break;
      // A run earns nothing towards these two kinds; their progress has to come from elsewhere,
      // such as AppendMissionValue.
      case AvatarUnlockType::ad:
      case AvatarUnlockType::buy: break;
    }
  }
  // Caps at the target: 900 stored plus a run of 250 against a target of 1000 is kept as 1000, so
  // the value text does not read past its goal. The cap also applies when the kind is unknown.
  progress = std::min(progress, row->RequestValue1);
}

// Adds to the progress directly, whatever the mission's kind. The cap needs a row; with no mission
// running the sum is stored as it is.
void GameController::AppendMissionValue(float value) {
  float& progress = GameSaveFile::Data().currentAvatarUnlockMissionValue;
  progress += value;
  if (const LT_AvatarUnlockTable* row = CurrentMissionRow()) progress = std::min(progress, row->RequestValue1);
}

bool GameController::IsMissionComplete() {
  const LT_AvatarUnlockTable* row = CurrentMissionRow();
  // A kind we do not know has no rule that could have earned the progress.
  if (!row || !TypeOf(row)) return false;
  // Tests for at least the target rather than equality, because a purchase can leave the stored
  // value above it (see ClampAvatarProgress).
  return GameSaveFile::Data().currentAvatarUnlockMissionValue >= row->RequestValue1;
}

bool GameController::IsMission_Ads() {
  const LT_AvatarUnlockTable* row = CurrentMissionRow();
  return row && row->Category == "ad";
}

bool GameController::IsMission_Purchase() {
  const LT_AvatarUnlockTable* row = CurrentMissionRow();
  return row && row->Category == "buy";
}

// Gives 0 when no mission is running, which a caller cannot tell apart from a row whose target is
// 0.
float GameController::GetMissionValue1() {
  const LT_AvatarUnlockTable* row = CurrentMissionRow();
  return row ? row->RequestValue1 : 0.0f;
}

// Works for the row of any avatar, not just the running mission's. A missing row or an unknown
// kind gives an empty string.
std::string GameController::GetAvatarUnlockMissionTitleText(int avatarUnlockTID) {
  const LT_AvatarUnlockTable* row = LT_AvatarUnlockTable::Get(avatarUnlockTID);
  std::optional<AvatarUnlockType> type = TypeOf(row);
  if (!type) return "";
  switch (*type) {
    case AvatarUnlockType::ad: return GameLanguage::GetText("TextForm_Title_WatchAD");
    case AvatarUnlockType::buy: return GameLanguage::GetText("TextForm_Title_Buy");
    case AvatarUnlockType::combo_once: return GameLanguage::GetText("TextForm_Title_ComboOnce");
    case AvatarUnlockType::combo_total: return GameLanguage::GetText("TextForm_Title_ComboTotal");
    // The one title that carries its target: with 50 the text ends in "x50". The value text for
    // this kind therefore shows just (0/1) or (1/1).
    case AvatarUnlockType::gem_once:
      return Format("{0}x{1}", GameLanguage::GetText("TextForm_Title_GemOnce"), MissionNumber(row->RequestValue1));
    case AvatarUnlockType::gem_total: return GameLanguage::GetText("TextForm_Title_GemTotal");
    case AvatarUnlockType::playtime: return GameLanguage::GetText("TextForm_Title_Playtime");
    case AvatarUnlockType::score_once: return GameLanguage::GetText("TextForm_Title_ScoreOnce");
    case AvatarUnlockType::score_total: return GameLanguage::GetText("TextForm_Title_ScoreTotal");
  }
  return "";
}

std::string GameController::GetAvatarUnlockMissionValueText(int avatarUnlockTID) {
  const LT_AvatarUnlockTable* row = LT_AvatarUnlockTable::Get(avatarUnlockTID);
  std::optional<AvatarUnlockType> type = TypeOf(row);
  if (!type) return "";
  // Always the running mission's progress, whichever row the text is for.
  float progress = GameSaveFile::Data().currentAvatarUnlockMissionValue;
  float target = row->RequestValue1;
  // Counting kinds show progress against target, such as (300/1000). The kinds met in one go show
  // either done or not done, or the target alone.
  switch (*type) {
    case AvatarUnlockType::ad:
    case AvatarUnlockType::combo_total:
    case AvatarUnlockType::gem_total:
    case AvatarUnlockType::playtime:
    case AvatarUnlockType::score_total:
      return Format("({0}/{1})", MissionNumber(progress), MissionNumber(target));
    case AvatarUnlockType::buy:
    // All or nothing: with a target of 50, a progress of 49 still reads (0/1) and 50 reads (1/1).
    case AvatarUnlockType::gem_once: return Format("({0}/1)", target <= progress ? 1 : 0);
    case AvatarUnlockType::combo_once:
      return Format("{0}{1}", MissionNumber(target), GameLanguage::GetText("TextForm_Title_ComboOnce_CountText"));
    case AvatarUnlockType::score_once: return Format("{0}m", MissionNumber(target));
  }
  return "";
}

// Only warns; the row stays in the table and IsMissionComplete keeps refusing it. TID 1 is passed
// over: the running mission is the one after the unlocked avatar, so in a table starting at 1 that
// row's mission never runs.
void GameController::CheckMissionRows() {
  for (const auto& [tid, row] : LT_AvatarUnlockTable::dicTable)
    if (tid > 1 && !ParseAvatarUnlockType(row.Category))
      Log::Warning(Format("LT_AvatarUnlockTable row {0}: unknown mission kind \"{1}\"; this mission cannot complete",
                          tid, row.Category));
}

// Brings loaded save values back within the table. The unlock TID must be put right first, because
// CurrentMissionRow depends on it and supplies the limit for the progress. With an empty table
// there are no limits, so the save is left alone.
void GameController::ClampAvatarProgress() {
  const auto& table = LT_AvatarUnlockTable::dicTable;
  if (table.empty()) return;
  GameSaveFile& data = GameSaveFile::Data();
  // Taking the two ends as the lowest and highest TID relies on dicTable iterating in key order.
  const int first = table.begin()->first;
  const int last = table.rbegin()->first;
  auto clampInt = [](const char* name, int& v, int lo, int hi) {
    int was = v;
    v = std::clamp(v, lo, hi);
    if (v != was) Log::Warning(Format("GameSaveFile: {0} {1} is out of range {2}..{3}; using {4}", name, was, lo, hi, v));
  };
  clampInt("currentAvatarUnlockTID", data.currentAvatarUnlockTID, first, last);
  // A locked avatar may be worn (she shows as a silhouette); one past the table cannot.
  clampInt("currentAvatarTID", data.currentAvatarTID, first, last);
  float& progress = data.currentAvatarUnlockMissionValue;
  float was = progress;
  const LT_AvatarUnlockTable* row = CurrentMissionRow();
  // The max keeps the upper limit from falling below 0, since std::clamp requires lo <= hi.
  // Without a running mission the limit is 0 and the progress is reset.
  float hi = row ? std::max(row->RequestValue1, 0.0f) : 0.0f;
  // A bought avatar whose unlock was cut short is stored above its target and stays complete.
  progress = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, hi);
  if (progress != was || std::isnan(was))
    Log::Warning(Format("GameSaveFile: currentAvatarUnlockMissionValue {0} is out of range 0..{1}; using {2}", was,
                        hi, progress));
}

}  // namespace sg
