// The background writer: jobs in the order queued, the file functions waiting for a
// file's queued writes, failures that keep the old file and reach the log, and nothing
// lost when the writer or the engine stops.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/app/prefs.h"
#include "engine/core/log.h"
#include "game/persistence/SaveFile.h"
#include "platform/file_writer.h"
#include "platform/files.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

// The page's build has no threads: its writes are done in their calls (the last tests).
#ifdef __EMSCRIPTEN__
#define SKIP_WITHOUT_THREADS() GTEST_SKIP() << "no threads in this build"
#else
#define SKIP_WITHOUT_THREADS() (void)0
#endif

namespace fs = std::filesystem;
using platform::FileWriter;
using platform::WriteResult;

class FileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sg_writer_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    FileWriter::SetShared(nullptr);
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// Every outcome, in the order delivered: "name ok" or "name failed: why".
struct Outcomes {
  std::vector<std::string> seen;
  static void Record(void* self, const WriteResult& r) {
    static_cast<Outcomes*>(self)->seen.push_back(fs::path(r.path).filename().string() +
                                                 (r.ok ? " ok" : " failed: " + r.error));
  }
};

// Holds the worker before its first job until it opens, a little after the test has
// asked for something that must wait: a call that did not wait would see the old files.
class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return open_; });
  }
  void OpenSoon() {
    opener_ = std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
      }
      cv_.notify_all();
    });
  }
  ~Gate() {
    if (!opener_.joinable()) OpenSoon();
    opener_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
  std::thread opener_;
};

FileWriter::Options HeldBy(Gate& gate) {
  FileWriter::Options o;
  o.beforeEachJob = [&gate] { gate.Wait(); };
  return o;
}

TEST_F(FileWriterTest, JobsRunInTheOrderQueuedAndReportInThatOrder) {
  SKIP_WITHOUT_THREADS();
  Outcomes out;
  std::vector<std::string> expectedOutcomes;
  std::string expectedLog;
  {
    FileWriter::Options o;
    o.slots = 8;  // fewer than the jobs: a full queue waits for room
    FileWriter w(o);
    ASSERT_TRUE(w.threaded());
    for (int i = 0; i < 100; ++i) {
      if (i % 25 == 0) {
        // A whole replacement between appends of the same file.
        w.Replace(Path("log.txt"), {}, "from " + std::to_string(i) + "\n", &Outcomes::Record, &out);
        expectedLog = "from " + std::to_string(i) + "\n";
        expectedOutcomes.push_back("log.txt ok");
      }
      w.Append(Path("log.txt"), std::to_string(i) + "\n", 0, {}, &Outcomes::Record, &out);
      expectedLog += std::to_string(i) + "\n";
      expectedOutcomes.push_back("log.txt ok");
      w.Replace(Path("state.txt"), Path("state.next"), "state " + std::to_string(i), &Outcomes::Record, &out);
      expectedOutcomes.push_back("state.txt ok");
    }
    w.Flush();
    EXPECT_EQ(w.pending(), 0u);
  }
  EXPECT_EQ(platform::ReadFile(Path("log.txt")).value_or(""), expectedLog);
  EXPECT_EQ(platform::ReadFile(Path("state.txt")).value_or(""), "state 99");
  EXPECT_FALSE(fs::exists(Path("state.next")));
  EXPECT_EQ(out.seen, expectedOutcomes);
}

TEST_F(FileWriterTest, TheFileFunctionsWaitForTheFilesQueuedWrites) {
  SKIP_WITHOUT_THREADS();
  struct Case {
    const char* name;
    std::function<void(FileWriter&)> queue;
    std::function<void()> check;  // while the worker is still held back
  } cases[] = {
      {"a read sees the last write",
       [&](FileWriter& w) { w.Replace(Path("game.dat"), {}, "new record"); },
       [&] { EXPECT_EQ(platform::ReadFile(Path("game.dat")).value_or(""), "new record"); }},
      {"a read sees the appends",
       [&](FileWriter& w) { w.Append(Path("game.dat"), " and more"); },
       [&] { EXPECT_EQ(platform::ReadFile(Path("game.dat")).value_or(""), "old record and more"); }},
      {"a file only queued exists",
       [&](FileWriter& w) { w.Replace(Path("first.json"), {}, "{}"); },
       [&] { EXPECT_TRUE(platform::FileExists(Path("first.json"))); }},
      {"a listing shows it",
       [&](FileWriter& w) { w.Replace(Path("listed.json"), {}, "{}"); },
       [&] {
         auto names = platform::ListDir(dir_.string());
         EXPECT_NE(std::find(names.begin(), names.end(), "listed.json"), names.end());
       }},
      {"a move takes the new bytes",
       [&](FileWriter& w) { w.Replace(Path("game.dat"), {}, "new record"); },
       [&] {
         EXPECT_TRUE(platform::RenameFile(Path("game.dat"), Path("moved.dat")));
         EXPECT_EQ(platform::ReadFile(Path("moved.dat")).value_or(""), "new record");
       }},
      {"a removal is not undone by a later append",
       [&](FileWriter& w) { w.Append(Path("game.dat"), " and more"); },
       [&] { EXPECT_TRUE(platform::RemoveFile(Path("game.dat"))); }},
      {"a direct write comes after the queued one",
       [&](FileWriter& w) { w.Replace(Path("game.dat"), {}, "queued record"); },
       [&] { EXPECT_TRUE(platform::WriteFileAtomic(Path("game.dat"), "direct record")); }},
  };
  const std::string after[] = {"new record", "old record and more", "old record", "old record", "", "", "direct record"};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    ASSERT_TRUE(platform::WriteFileAtomic(Path("game.dat"), "old record"));
    {
      Gate gate;
      FileWriter w(HeldBy(gate));
      FileWriter::SetShared(&w);
      c.queue(w);
      gate.OpenSoon();
      c.check();
      w.Flush();
      FileWriter::SetShared(nullptr);
    }
    EXPECT_EQ(platform::ReadFile(Path("game.dat")).value_or(""), after[i++]) << "game.dat once everything is done";
  }
}

TEST_F(FileWriterTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  SKIP_WITHOUT_THREADS();
  platform::ReportFullFileWrites();
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct Case {
    const char* name;
    std::string path;
    std::function<void()> before, after;
    const char* why;
  } cases[] = {
      {"a full disk", Path("game.dat"),
       [&] {
         rlimit tiny = saved;
         tiny.rlim_cur = 4096;
         ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
       },
       [&] { ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0); },
       "cannot write"},
      {"a folder in the file's place", Path("taken"), [&] { fs::create_directories(Path("taken/inside")); }, [] {},
       "cannot replace"},
      {"a folder that does not exist", Path("gone/game.dat"), [] {}, [] {}, "cannot create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::WriteFileAtomic(Path("game.dat"), "old record"));
    Outcomes out;
    {
      FileWriter w;
      c.before();
      w.Replace(c.path, {}, std::string(64 * 1024, 'n'), &Outcomes::Record, &out);
      w.Flush();
      c.after();
      // The next write, with room again, goes through.
      w.Replace(Path("other.dat"), {}, "fine", &Outcomes::Record, &out);
    }
    ASSERT_EQ(out.seen.size(), 2u);
    EXPECT_NE(out.seen[0].find(" failed: "), std::string::npos) << out.seen[0];
    EXPECT_NE(out.seen[0].find(c.why), std::string::npos) << out.seen[0];
    EXPECT_EQ(out.seen[1], "other.dat ok");
    EXPECT_EQ(platform::ReadFile(Path("game.dat")).value_or(""), "old record");
    EXPECT_FALSE(fs::exists(c.path + ".tmp")) << "no partial file left";
  }
}

TEST_F(FileWriterTest, DestroyingTheWriterWritesAndReportsEverythingQueued) {
  SKIP_WITHOUT_THREADS();
  Outcomes out;
  {
    Gate gate;
    FileWriter w(HeldBy(gate));
    for (int i = 0; i < 20; ++i) {
      w.Replace(Path("f" + std::to_string(i)), {}, "v" + std::to_string(i), &Outcomes::Record, &out);
      w.Append(Path("log"), std::to_string(i) + ";", 0, {}, &Outcomes::Record, &out);
    }
    EXPECT_EQ(w.pending(), 40u);
    gate.OpenSoon();
  }  // the worker is still held back here
  EXPECT_EQ(out.seen.size(), 40u);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(platform::ReadFile(Path("f" + std::to_string(i))).value_or(""), "v" + std::to_string(i));
  std::string log;
  for (int i = 0; i < 20; ++i) log += std::to_string(i) + ";";
  EXPECT_EQ(platform::ReadFile(Path("log")).value_or(""), log);
}

// An outcome's `done` may queue (a failure is logged, and the log goes through the writer),
// even when every slot waits for its outcome to be handed on.
struct Requeue {
  FileWriter* writer;
  std::string log;
  static void Done(void* self, const WriteResult& r) {
    auto* q = static_cast<Requeue*>(self);
    std::string name = fs::path(r.path).filename().string();
    for (int i = 1; i <= 3; ++i) q->writer->Append(q->log, name + std::to_string(i) + ";");
  }
};

TEST_F(FileWriterTest, AnOutcomeMayQueueWhileTheQueueIsFull) {
  SKIP_WITHOUT_THREADS();
  FileWriter::Options o;
  o.slots = 2;
  FileWriter w(o);
  Requeue q{&w, Path("log")};
  w.Replace(Path("a"), {}, "1", &Requeue::Done, &q);
  w.Replace(Path("b"), {}, "2", &Requeue::Done, &q);
  w.Flush();
  w.Flush();
  EXPECT_EQ(platform::ReadFile(Path("log")).value_or(""), "a1;a2;a3;b1;b2;b3;");
}

TEST_F(FileWriterTest, WithoutAWorkerEachJobIsDoneInItsCall) {
  FileWriter::Options o;
  o.thread = false;
  FileWriter w(o);
  EXPECT_FALSE(w.threaded());
  Outcomes out;
  w.Replace(Path("a"), {}, "1", &Outcomes::Record, &out);
  EXPECT_EQ(out.seen, std::vector<std::string>{"a ok"});
  EXPECT_EQ(platform::ReadFile(Path("a")).value_or(""), "1");
  // And the file functions without any writer write at once, failures told at once.
  EXPECT_FALSE(platform::WriteFileAtomicLater(Path("gone/b"), "2", &Outcomes::Record, &out));
  ASSERT_EQ(out.seen.size(), 2u);
  EXPECT_NE(out.seen[1].find("b failed: cannot create"), std::string::npos) << out.seen[1];
}

// The engine's writer, as the game meets it.
class EngineWriterTest : public EngineTest {};

TEST_F(EngineWriterTest, AFailedSaveIsLoggedAndTheLoadStillFindsTheOldRecord) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "node's file system has no size limit to hit";
#endif
  const std::string path = (dataDir() / "game.dat").string();
  ASSERT_TRUE(SaveFile::Save("old record", path));
  ASSERT_EQ(SaveFile::Load(path).value_or(""), "old record");  // a load waits for the write
  Log::Capture log;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  SaveFile::Save("new record", path);
  engine_.SetInBackground(true);  // going away flushes every write and reports it
  ::setrlimit(RLIMIT_FSIZE, &saved);
  engine_.SetInBackground(false);

  bool logged = false;
  for (const LogLine& l : log.lines()) logged |= l.level == LogLevel::Error && l.text.rfind("SaveFile: cannot write", 0) == 0;
  EXPECT_TRUE(logged);
  EXPECT_EQ(SaveFile::Load(path).value_or(""), "old record");
}

TEST_F(EngineWriterTest, ShutdownLeavesEveryWriteOnTheDisk) {
  for (int i = 0; i < 100; ++i) SaveFile::Save("record " + std::to_string(i), (dataDir() / "game.dat").string());
  PlayerPrefs::SetInt("last", 99);
  engine_.Shutdown();
  EXPECT_EQ(FileWriter::Shared(), nullptr);
  EXPECT_EQ(SaveFile::Load((dataDir() / "game.dat").string()).value_or(""), "record 99");
  EXPECT_NE(platform::ReadFile((dataDir() / "prefs.json").string()).value_or("").find("\"last\": 99"), std::string::npos);
}

TEST_F(EngineWriterTest, TheLogFileIsWrittenInOrderAndStaysBounded) {
  const std::string log = (dataDir() / "bounded.log").string();
  Log::SetFile(log, 2000);
  const std::string line(90, 'x');
  for (int i = 0; i < 200; ++i) Log::Info(line + std::to_string(i));
  std::string text = platform::ReadFile(log).value_or("");  // waits for the queued lines
  std::string older = platform::ReadFile(log + ".1").value_or("");
  Log::SetFile("");
  // At most the limit and a line (the page's log moves aside once past it).
  EXPECT_LE(text.size(), 2200u);
  EXPECT_LE(older.size(), 2200u);
  EXPECT_FALSE(fs::exists(log + ".2"));
  // Whole lines, in order, nothing lost at the move: the older file's last line is the one
  // before the current file's first.
  auto numbers = [&](const std::string& t) {
    std::vector<int> out;
    for (size_t at = 0, end; (end = t.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string l = t.substr(at, end - at);
      EXPECT_EQ(l.rfind("[I] " + line, 0), 0u) << l;
      out.push_back(std::stoi(l.substr(4 + line.size())));
    }
    return out;
  };
  std::vector<int> now = numbers(text), before = numbers(older);
  ASSERT_FALSE(now.empty());
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(now.back(), 199);
  EXPECT_EQ(before.back() + 1, now.front());
  for (size_t i = 1; i < now.size(); ++i) EXPECT_EQ(now[i - 1] + 1, now[i]);
}

}  // namespace
}  // namespace sg::test
