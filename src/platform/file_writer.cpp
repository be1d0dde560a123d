/*
 * Queues file writes in a ring of reusable slots, runs them in order on one worker thread, or
 * inside the queue call without threads, and hands the outcomes back on the queueing side. Three
 * rising counters drive it, delivered_ <= finished_ <= queued_, and a counter modulo the slot
 * count gives the slot. Replace and Append go through Claim, fill the job, then Submit; Deliver
 * calls the callbacks and so frees slots. queued_ and delivered_ are read without the lock in
 * Claim, so queueing and delivering belong to one thread.
 */
#include "platform/file_writer.h"

#include "platform/files_local.h"

namespace sg::platform {

namespace {
std::atomic<FileWriter*> g_shared{nullptr};

// The web page's build has no threads: every job runs in its queue call there.
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = true;
#else
constexpr bool kThreads = false;
#endif

// The slash after the folder must match too: "saves" holds "saves/a" but not "saves2/a", nor
// "saves" itself.
bool InFolder(std::string_view path, std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}
}  // namespace

FileWriter::FileWriter() : FileWriter(Options{}) {}

FileWriter::FileWriter(Options options) : options_(options) {
  // Slots are found by modulo, so there must be at least one.
  if (options_.slots == 0) options_.slots = 1;
  slots_.resize(options_.slots);
  for (Job& j : slots_) {
    j.path.reserve(256);
    j.tmp.reserve(256);
    j.rotated.reserve(256);
    j.error.reserve(256);
    j.data.reserve(options_.reserveBytes);
  }
  if (kThreads && options_.thread) worker_ = std::thread([this] { Run(); });
}

// Withdrawn as the shared writer first, so a callback run by Flush that writes a file does so
// directly instead of queueing here.
FileWriter::~FileWriter() {
  if (Shared() == this) SetShared(nullptr);
  Flush();
  if (worker_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    worker_.join();
  }
}

FileWriter* FileWriter::Shared() { return g_shared.load(std::memory_order_acquire); }
void FileWriter::SetShared(FileWriter* writer) { g_shared.store(writer, std::memory_order_release); }

// Leaves queued_ alone, so the worker cannot see the job until Submit has it complete. A finished
// job keeps its slot until it is delivered, as its path and error are still needed: with 4 slots,
// 6 queued and 2 delivered, the ring is full.
FileWriter::Job& FileWriter::Claim() {
  const size_t n = slots_.size();
  if (queued_ - delivered_ == n) Deliver();
  while (queued_ - delivered_ == n) {
    if (delivering_) {
      // Full, and asked from an outcome being handed on (a failure's log line): no slot can be
      // freed now, so the job runs here once everything before it is done.
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [&] { return finished_.load(std::memory_order_relaxed) == queued_; });
      spare_.ok = true;
      spare_.error.clear();
      return spare_;
    }
    // Full: wait for the oldest job, then hand its outcome on to free its slot.
    {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [&] { return finished_.load(std::memory_order_relaxed) > delivered_; });
    }
    Deliver();
  }
  Job& job = slots_[queued_ % n];
  job.ok = true;
  job.error.clear();
  return job;
}

void FileWriter::Submit(Job& job) {
  if (&job == &spare_) {
    Execute(job);
    if (job.done) job.done(job.context, WriteResult{job.path, job.ok, job.error});
    return;
  }
  if (!threaded()) {
    Execute(job);
    ++queued_;
    finished_.store(queued_, std::memory_order_release);
    Deliver();
    return;
  }
  {
    // Raising the count under the lock makes the filled job visible to the worker and keeps its
    // wake-up from being missed.
    std::lock_guard<std::mutex> lock(mutex_);
    ++queued_;
  }
  work_.notify_one();
}

void FileWriter::Replace(std::string_view path, std::string_view tmp, std::string_view data, WriteDone done,
                         void* context) {
  Job& j = Claim();
  j.kind = Kind::Replace;
  j.path.assign(path);
  if (tmp.empty()) {
    j.tmp.assign(path);
    j.tmp += ".tmp";
  } else {
    j.tmp.assign(tmp);
  }
  j.data.assign(data);
  // The slot still holds its last job's values, and FlushFile would match an old rotated path.
  j.rotated.clear();
  j.rotateBytes = 0;
  j.done = done;
  j.context = context;
  Submit(j);
}

void FileWriter::Append(std::string_view path, std::string_view data, long long rotateBytes,
                        std::string_view rotatedPath, WriteDone done, void* context) {
  Job& j = Claim();
  j.kind = Kind::Append;
  j.path.assign(path);
  j.tmp.clear();
  j.data.assign(data);
  j.rotated.assign(rotatedPath);
  j.rotateBytes = rotatedPath.empty() ? 0 : rotateBytes;
  j.done = done;
  j.context = context;
  Submit(j);
}

void FileWriter::Execute(Job& job) {
  job.error.clear();
  job.ok = job.kind == Kind::Replace
               ? detail::WriteFileAtomicNow(job.path, job.tmp, job.data, &job.error)
               : detail::AppendFileNow(job.path, job.data, job.rotateBytes, job.rotated, &job.error);
}

void FileWriter::Run() {
  const size_t n = slots_.size();
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    work_.wait(lock, [&] { return stop_ || finished_.load(std::memory_order_relaxed) != queued_; });
    uint64_t next = finished_.load(std::memory_order_relaxed);
    if (next == queued_) return;  // stopping, and nothing left
    Job& job = slots_[next % n];
    // The file work runs unlocked, so queueing does not wait for the disk; the slot stays reserved
    // because finished_ has not moved.
    lock.unlock();
    if (options_.beforeEachJob) options_.beforeEachJob();
    Execute(job);
    lock.lock();
    finished_.store(next + 1, std::memory_order_release);
    done_.notify_all();
  }
}

void FileWriter::Flush() {
  if (threaded()) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_.load(std::memory_order_relaxed) == queued_; });
  }
  Deliver();
}

// Finds the newest unfinished job that matches and waits until finished_ is past it: with jobs 3
// to 5 open and 3 and 4 matching, it waits for finished_ to reach 5. Callbacks are not run here.
// Without a thread the jobs have already run.
template <class Match>
void FileWriter::WaitFor(Match match) {
  if (!threaded()) return;
  const size_t n = slots_.size();
  std::unique_lock<std::mutex> lock(mutex_);
  uint64_t last = 0;
  bool any = false;
  for (uint64_t i = finished_.load(std::memory_order_relaxed); i < queued_; ++i)
    if (match(slots_[i % n])) {
      last = i;
      any = true;
    }
  if (any) done_.wait(lock, [&] { return finished_.load(std::memory_order_relaxed) > last; });
}

void FileWriter::FlushFile(std::string_view path) {
  // A job also touches its temporary and rotated files, so a reader of either has to wait for it.
  WaitFor([&](const Job& j) { return j.path == path || j.tmp == path || (!j.rotated.empty() && j.rotated == path); });
}

void FileWriter::FlushFolder(std::string_view folder) {
  WaitFor([&](const Job& j) { return InFolder(j.path, folder); });
}

void FileWriter::Deliver() {
  // Outcomes are handed on in order, once: a `done` that queues (a failure's log line) does
  // not hand on the ones after it from inside itself.
  if (delivering_) return;
  delivering_ = true;
  const size_t n = slots_.size();
  // Read once, so a job that finishes while the callbacks run waits for the next Deliver.
  uint64_t end = finished_.load(std::memory_order_acquire);
  while (delivered_ < end) {
    Job& job = slots_[delivered_ % n];
    // Called before delivered_ moves on, so a callback that queues cannot be given the slot whose
    // result it is reading.
    if (job.done) job.done(job.context, WriteResult{job.path, job.ok, job.error});
    ++delivered_;
  }
  delivering_ = false;
}

// Counts jobs not yet run; those waiting only for their callback are left out.
size_t FileWriter::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(queued_ - finished_.load(std::memory_order_relaxed));
}

// ---- the data folder's functions (files.h) ----------------------------------------------

bool WriteFileAtomicLater(const std::string& path, const std::string& tmp, std::string_view data, WriteDone done,
                          void* context) {
  // With a shared writer, true means only that the write is queued, and its result comes through
  // done. Without one the file is written here, done runs before the return, and the return value
  // is the real result.
  if (FileWriter* w = FileWriter::Shared()) {
    w->Replace(path, tmp, data, done, context);
    return true;
  }
  std::string error;
  bool ok = detail::WriteFileAtomicNow(path, tmp, data, &error);
  if (done) done(context, WriteResult{path, ok, error});
  return ok;
}

bool WriteFileAtomicLater(const std::string& path, std::string_view data, WriteDone done, void* context) {
  if (FileWriter* w = FileWriter::Shared()) {
    w->Replace(path, {}, data, done, context);
    return true;
  }
  return WriteFileAtomicLater(path, path + ".tmp", data, done, context);
}

bool AppendFileLater(const std::string& path, std::string_view data, long long rotateBytes, const std::string& rotated,
                     WriteDone done, void* context) {
  if (FileWriter* w = FileWriter::Shared()) {
    w->Append(path, data, rotateBytes, rotated, done, context);
    return true;
  }
  std::string error;
  bool ok = detail::AppendFileNow(path, data, rotateBytes, rotated, &error);
  if (done) done(context, WriteResult{path, ok, error});
  return ok;
}

void FlushFileWrites() {
  if (FileWriter* w = FileWriter::Shared()) w->Flush();
}

// Without a shared writer there is nothing to hand on, as direct writes call done themselves.
void DeliverFileWrites() {
  if (FileWriter* w = FileWriter::Shared()) w->Deliver();
}

}  // namespace sg::platform
