// Start-up data costs: loading the six tables (a generated set the size of a
// whole game, and the shipped content when it is present), and Save()/Load()
// of a record with 56 avatar shop entries.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"
#include "game/persistence/GameSaveFile.h"
#include "game/util/BuildConfig.h"
#include "support/alloc_counter.h"

namespace {

using namespace sg;

// Each generated table starts with these four lines, ahead of its first data row, and rows end in
// CRLF as these do.
const char* const kHeader = "h0\r\nh1\r\nh2\r\nh3\r\n";

// The map's keys are the names a loader is asked for, so a table added to the game's set needs an
// entry here too: the generated loader looks names up with at(), which throws on a missing one.
std::map<std::string, std::string> GeneratedTables() {
  std::map<std::string, std::string> t;
  std::string s = kHeader;
  // Row 8, for example, has 8 * 250 = 2000 in its fourth column and 2.5 in its eighth (1 + 8 / 8,
  // then ".5"). The quoted cell holds a comma, so splitting at commas alone would give one column
  // too many.
  for (int i = 1; i <= 56; ++i)
    s += std::to_string(i) + ",Avatar_Name_" + std::to_string(i) + ",score_once," + std::to_string(i * 250) +
         ",0,0,booster," + std::to_string(1 + i / 8) + ".5," + std::to_string(20 + i) + "," + std::to_string(30 * i) +
         ",\"Booster, x" + std::to_string(i) + "\",0,0,icon_" + std::to_string(i) + "\r\n";
  t["LT_AvatarUnlockTable"] = s;
  s = kHeader;
  for (int i = 1; i <= 56; ++i) s += std::to_string(i) + ",1,100,1.5,2.5\r\n";
  t["LT_PlatformUpgradeTable"] = s;
  s = kHeader;
  for (int i = 1; i <= 7; ++i) s += std::to_string(i) + ",Cha_" + std::to_string(i) + ",0,10.5,20.25,Speed_Text\r\n";
  t["LT_CharacterTable"] = s;
  s = kHeader;
  const std::string korean =
      "\xEC\x95\x84\xEB\xB0\x94\xED\x83\x80 \xEC\x83\x81\xEC\xA0\x90\xEC\x97\x90 \xEC\x98\xA4\xEC\x8B\xA0 "
      "\xEA\xB2\x83\xEC\x9D\x84 \xED\x99\x98\xEC\x98\x81\xED\x95\xA9\xEB\x8B\x88\xEB\x8B\xA4";
  // By far the largest table: 400 rows of a key and 16 quoted cells make 6,400 texts, each with
  // multi-byte characters and a comma inside the quotes.
  for (int i = 0; i < 400; ++i) {
    s += "Text_Key_" + std::to_string(i);
    for (int l = 0; l < 16; ++l) s += ",\"" + korean + ", " + std::to_string(l) + "\"";
    s += "\r\n";
  }
  t["LT_GameText"] = s;
  s = kHeader;
  // The third and fourth columns number the rows in groups of eight: row 8 gives 1 and 7, row 9
  // gives 2 and 0, and row 56 gives 7 and 7.
  for (int i = 1; i <= 56; ++i)
    s += std::to_string(i) + ",0," + std::to_string((i - 1) / 8 + 1) + "," + std::to_string((i - 1) % 8) +
         ",0,0.99,0.99,0,0,35.5,0,0,0,0,Cha_" + std::to_string(i) + "\r\n";
  t["LT_UpgradeTable"] = s;
  s = kHeader;
  for (int i = 1; i <= 4; ++i)
    s += std::to_string(i) + ",Promo,0,icon,a,b,c,d,e,f,10,20,30,https://a.example,https://b.example,Desc\r\n";
  t["CrossPromotionTable"] = s;
  return t;
}

void LoadAll(benchmark::State& state, const LoadTextDel& loader) {
  Log::SetEchoToStderr(false);
  GameDataGenerator::Unload();
  // A trial load outside the timed loop: if it fails, the benchmark ends with an error instead of
  // timing failed loads.
  if (!GameDataGenerator::Initialize(loader)) {
    state.SkipWithError("tables missing");
    return;
  }
  std::size_t allocs = 0;
  for (auto _ : state) {
    // Unload() lies inside the counted and timed span, so both figures are for a full reload, not
    // for the parse alone.
    std::size_t before = test::AllocCount();
    GameDataGenerator::Unload();
    benchmark::DoNotOptimize(GameDataGenerator::Initialize(loader));
    allocs += test::AllocCount() - before;
  }
  // The tables are static, so their sizes must be read before the final Unload(). The generated
  // set has 56 + 56 + 7 + 400 + 56 + 4 = 579 rows.
  state.counters["rows"] =
      static_cast<double>(LT_AvatarUnlockTable::dicTable.size() + LT_PlatformUpgradeTable::dicTable.size() +
                          LT_CharacterTable::dicTable.size() + LT_GameText::dicTable.size() +
                          LT_UpgradeTable::dicTable.size() + CrossPromotionTable::dicTable.size());
  state.counters["allocs"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  GameDataGenerator::Unload();
}

void BM_LoadSixTablesGenerated(benchmark::State& state) {
  const auto tables = GeneratedTables();
  // The text is returned by value, so one copy of each requested table is part of the measured
  // time and allocations.
  LoadAll(state, [&](const std::string& name) -> std::optional<std::string> { return tables.at(name); });
}
BENCHMARK(BM_LoadSixTablesGenerated)->Unit(benchmark::kMicrosecond);

// The shipped tables, read once into memory so that only the parse is timed.
void BM_LoadSixTablesContent(benchmark::State& state) {
  std::map<std::string, std::string> tables;
  for (const char* name : {"LT_AvatarUnlockTable", "LT_PlatformUpgradeTable", "LT_CharacterTable", "LT_GameText",
                           "LT_UpgradeTable", "CrossPromotionTable"}) {
    std::ifstream in(std::string(SKYGLIDE_SOURCE_DIR "/content/DataTable/") + name + ".csv", std::ios::binary);
    // A file that cannot be opened gets no entry, and the loader below then answers nullopt for
    // that name.
    if (!in) continue;
    std::ostringstream ss;
    ss << in.rdbuf();
    tables[name] = ss.str();
  }
  LoadAll(state, [&](const std::string& name) -> std::optional<std::string> {
    auto it = tables.find(name);
    if (it == tables.end()) return std::nullopt;
    return it->second;
  });
}
BENCHMARK(BM_LoadSixTablesContent)->Unit(benchmark::kMicrosecond);

// Puts a filled record on disk before the timed loop starts and removes the folder when the
// benchmark function returns.
struct SaveFolder {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("sg-data-bench-" + std::to_string(::getpid()));
  SaveFolder() {
    Log::SetEchoToStderr(false);
    std::filesystem::create_directories(dir);
    // The folder has to be bound before the first Save(), since BM_Save looks for game.dat in it.
    Application::Bind(nullptr, dir.string());
    BuildConfig::LoadFromText(R"({"save":{"key":"bench-key-0123456789abcdefghijkl"}})");
    GameSaveFile& d = GameSaveFile::Data();
    // Data() is shared by the whole process, so the record is reset first; otherwise values from
    // an earlier benchmark would carry over.
    d = GameSaveFile();
    d.gemCount = 123456;
    d.bestScore = 98765;
    // Larger than a 32-bit integer can hold, so the field's full width is exercised.
    d.totalPlaytimeSecond = 5000000000LL;
    // Asking for an id is what gives the list its entry; BM_Load expects all 56. Every third one
    // is marked, 18 in total.
    for (int tid = 1; tid <= 56; ++tid) d.GetAvatarShopData(tid).puchaseCompleteByGem = tid % 3 == 0;
    GameSaveFile::Save();
  }
  ~SaveFolder() { std::filesystem::remove_all(dir); }
};

void BM_Save(benchmark::State& state) {
  SaveFolder folder;
  for (auto _ : state) GameSaveFile::Save();
  // Must be read while the folder object is alive, as its destructor deletes the file.
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(folder.dir / "game.dat"));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);

void BM_Load(benchmark::State& state) {
  SaveFolder folder;
  for (auto _ : state) {
    GameSaveFile::Load();
    benchmark::DoNotOptimize(GameSaveFile::Data().gemCount);
  }
  if (GameSaveFile::Data().avatarShopList.size() != 56) state.SkipWithError("record did not load");
}
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
