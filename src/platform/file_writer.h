// Whole-file replacements and appends done by one background thread, so that a frame
// that saves spends no time in the file system (a flush to the disk takes milliseconds).
//
// Jobs run one at a time in the order they were queued, so every file sees its writes in
// order. A replacement keeps WriteFileAtomic's guarantees: the new bytes go to the
// temporary file, are flushed to the disk and renamed over the old file, the folder flushed
// after; a failed one leaves the old file whole. Each job's outcome reaches its `done`
// function on the thread that queues (the game's frame), from Deliver(), Flush() or a later
// queue call: never from the worker.
//
// Without a worker (the web page has no threads; Options::thread off) a job runs inside the
// queue call and `done` is called before it returns.
//
// Queue from one thread only (a `done` may queue too). The job slots are made at the start with room for
// `reserveBytes` each, so queueing a job that fits takes nothing from the heap.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace sg::platform {

class FileWriter {
 public:
  struct Options {
    size_t slots = 64;           // jobs in the queue at once; one more waits for the oldest
    size_t reserveBytes = 4096;  // room per job made at the start (a larger job grows it once)
    bool thread = true;          // false: every job runs inside its queue call
    std::function<void()> beforeEachJob;  // on the worker (tests hold it back with this)
  };
  FileWriter();
  explicit FileWriter(Options options);
  // Everything queued is written and reported first.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Replaces `path` as a whole through `tmp` ("<path>.tmp" when empty).
  void Replace(std::string_view path, std::string_view tmp, std::string_view data, WriteDone done = nullptr,
               void* context = nullptr);
  // Appends to `path` (made when missing). With `rotateBytes` > 0, a file that the line would
  // take past that size first moves to `rotatedPath` (replacing the one there).
  void Append(std::string_view path, std::string_view data, long long rotateBytes = 0,
              std::string_view rotatedPath = {}, WriteDone done = nullptr, void* context = nullptr);

  // Returns once every job queued so far is done, their outcomes delivered.
  void Flush();
  // Returns once the jobs that touch `path` (as target, temporary or rotated file) are done.
  // Outcomes wait for the next Deliver(): this may be called from any thread.
  void FlushFile(std::string_view path);
  // The same for every job whose file is in `folder` or below.
  void FlushFolder(std::string_view folder);
  // Calls `done` for the jobs finished since the last call (cheap when there are none).
  void Deliver();

  bool threaded() const { return worker_.joinable(); }
  // Jobs queued or running.
  size_t pending() const;

  // The writer that the data folder's file functions (files.h) go through while the engine
  // runs; none (writes at once) otherwise.
  static FileWriter* Shared();
  static void SetShared(FileWriter* writer);

 private:
  enum class Kind { Replace, Append };
  struct Job {
    Kind kind = Kind::Replace;
    std::string path, tmp, data, rotated;
    long long rotateBytes = 0;
    WriteDone done = nullptr;
    void* context = nullptr;
    bool ok = true;
    std::string error;
  };
  Job& Claim();  // the next free slot (waits while the queue is full)
  void Submit(Job& job);
  void Run();
  static void Execute(Job& job);
  template <class Match>
  void WaitFor(Match match);

  Options options_;
  std::vector<Job> slots_;
  Job spare_;  // a job run in its queue call (the queue full while outcomes are handed on)
  // Jobs are numbered from 0 as queued: [delivered_, finished_) wait for Deliver(),
  // [finished_, queued_) for the worker (the oldest of them may be running).
  uint64_t delivered_ = 0;
  std::atomic<uint64_t> finished_{0};
  uint64_t queued_ = 0;  // written under the lock; read without it by the queuing thread only
  bool delivering_ = false;
  mutable std::mutex mutex_;
  std::condition_variable work_, done_;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace sg::platform
