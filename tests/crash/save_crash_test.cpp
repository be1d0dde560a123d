// Kills a process that saves in a loop, at random moments, again and again;
// after every kill "game.dat" must load as a whole record (the last one saved
// or the one before it), never as a mixture or as a damaged file. Every other
// process saves through the background writer.
//
// save_crash_test [kills] [seed]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "game/persistence/GameSaveFile.h"
#include "game/util/BuildConfig.h"
#include "platform/file_writer.h"

namespace fs = std::filesystem;
using sg::GameSaveFile;

namespace {

// Every field follows from n, and the record's size changes with n, so a torn
// or mixed write cannot pass Consistent().
void Fill(GameSaveFile& d, int n) {
  d = GameSaveFile();
  d.gemCount = n;
  d.playCount = n;
  d.bestScore = 2 * n;
  d.totalPlaytimeSecond = static_cast<int64_t>(n) * 4294967311LL;
  d.currentAvatarUnlockMissionValue = static_cast<float>(n) * 0.5f;
  for (int i = 0; i < n % 23; ++i) d.avatarShopList.push_back({n + i, (n + i) % 2 == 0, 0.25f * i, 0, 0});
}

bool Consistent(const GameSaveFile& d, std::string& why) {
  GameSaveFile expected;
  Fill(expected, d.gemCount);
  if (d.ToJson() == expected.ToJson()) return true;
  why = d.ToJson();
  return false;
}

// Tells the parent through `ready` once it is saving, so that the kill lands
// inside the save loop and not during start-up. With `background`, the saves go through
// the game's background writer (as in the running game) and the kill meets its thread.
[[noreturn]] void SaveForever(int ready, bool background) {
  std::unique_ptr<sg::platform::FileWriter> writer;
  if (background) {
    writer = std::make_unique<sg::platform::FileWriter>();
    sg::platform::FileWriter::SetShared(writer.get());
  }
  GameSaveFile::Data() = GameSaveFile();
  GameSaveFile::Load();
  int n = GameSaveFile::Data().gemCount;
  const char go = 1;
  if (::write(ready, &go, 1) != 1) ::_exit(3);
  while (true) {
    Fill(GameSaveFile::Data(), ++n);
    GameSaveFile::Save();
  }
}

int AsideCount(const fs::path& dir) {
  int count = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("game.dat.unreadable-", 0) == 0) ++count;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 300;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 20261223u;
  sg::Log::SetEchoToStderr(false);

  const fs::path dir = fs::temp_directory_path() / ("sg-crash-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  sg::Application::Bind(nullptr, dir.string());
  sg::BuildConfig::LoadFromText(R"({"save":{"key":"crash-test-key-0123456789abcdefg"}})");

  Fill(GameSaveFile::Data(), 0);
  GameSaveFile::Save();

  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayUs(0, 3000);
  int last = 0, advanced = 0;
  for (int k = 0; k < kills; ++k) {
    int ready[2];
    if (::pipe(ready) != 0) {
      std::perror("pipe");
      return 2;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
      std::perror("fork");
      return 2;
    }
    if (pid == 0) {
      ::close(ready[0]);
      SaveForever(ready[1], k % 2 == 1);
    }
    ::close(ready[1]);
    char go = 0;
    if (::read(ready[0], &go, 1) != 1) {
      std::fprintf(stderr, "kill %d: the saving process did not start\n", k);
      return 2;
    }
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(delayUs(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);

    GameSaveFile::Data() = GameSaveFile();
    GameSaveFile::Data().gemCount = -1;
    GameSaveFile::Load();
    const GameSaveFile& d = GameSaveFile::Data();
    std::string why;
    if (AsideCount(dir) != 0 || d.gemCount < last || !Consistent(d, why)) {
      std::fprintf(stderr,
                   "kill %d (seed %u): game.dat did not load as a whole record (last %d, read %d, %d kept aside) %s\n",
                   k, seed, last, d.gemCount, AsideCount(dir), why.c_str());
      return 1;
    }
    if (d.gemCount > last) ++advanced;
    last = d.gemCount;
  }
  fs::remove_all(dir);
  std::printf("save_crash_test: %d kills, %d after a newer save, last record %d: every load whole\n", kills, advanced,
              last);
  return 0;
}
