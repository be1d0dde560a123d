#include "engine/resources/resources.h"

#include "platform/fetch.h"
#include "platform/files.h"
#include "platform/stream.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>

#include "engine/core/log.h"
#include "engine/render/lighting.h"
#include "engine/time/time.h"

namespace fs = std::filesystem;

namespace sg {

void Asset::SetPath(std::string p) {
  path_ = std::move(p);
  size_t slash = path_.find_last_of('/');
  name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

std::shared_ptr<TextAsset> TextAsset::LoadFile(const std::string& file, std::string& error) {
  auto text = Resources::ReadWholeFile(file, error);
  if (!text) return nullptr;
  auto t = std::make_shared<TextAsset>();
  t->SetText(std::move(*text));
  return t;
}

namespace Resources {

std::optional<std::string> ReadWholeFile(const std::string& file, std::string& error) {
  auto text = platform::ReadFile(file);
  if (!text) error = "cannot open " + file;
  return text;
}

namespace {
// Looked up by a view of the path: a lookup in a steady frame makes no string.
struct CacheKeyLess {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const std::pair<std::type_index, A>& a, const std::pair<std::type_index, B>& b) const {
    if (a.first != b.first) return a.first < b.first;
    return std::string_view(a.second) < std::string_view(b.second);
  }
};
struct State {
  std::string root = "content";
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>, CacheKeyLess> cache;
  // Look-ups in the page's content folder, valid for one content generation.
  std::map<std::string, std::string> located;
  // The regular files of each folder looked in (sorted names), for the same generation.
  std::map<std::string, std::vector<std::string>, std::less<>> listed;
  unsigned locatedGeneration = 0;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

void SetRoot(std::string dir) {
  state().root = std::move(dir);
  state().cache.clear();
}
const std::string& Root() { return state().root; }

namespace {
struct HeldFetch {
  std::string rel;
  std::function<void(bool ok)> done;
};
std::deque<HeldFetch>& held() {
  static std::deque<HeldFetch> q;
  return q;
}

bool StartFetch(const std::string& rel, std::function<void(bool ok)> done) {
  std::string dest = state().root + "/" + rel;
  return platform::FetchFileAsync("late/" + rel, dest, [done = std::move(done), rel](bool ok, const std::string& error) {
    if (!ok) Log::Warning("Resources: download of " + rel + " failed (" + error + ")");
    if (done) done(ok);
  });
}
}  // namespace

bool FetchLate(std::string_view path, std::string_view extension, std::function<void(bool ok)> done,
               LateFetch when) {
  std::string rel = std::string(path) + std::string(extension);
  // Only the page fetches (elsewhere every file is on disk, and the caller reads it now).
  // Before the first frame nobody knows yet whether a loading screen will cover it.
  if (when == LateFetch::AfterCover && platform::ContentGeneration() != 0 &&
      (Time::frameCount() == 0 || RenderSettings::SceneCovered() || !held().empty())) {
    held().push_back({std::move(rel), std::move(done)});
    return true;
  }
  return StartFetch(rel, std::move(done));
}

void PumpLateFetches() {
  std::deque<HeldFetch>& q = held();
  if (q.empty() || RenderSettings::SceneCovered()) return;
  HeldFetch next = std::move(q.front());
  q.pop_front();
  if (!StartFetch(next.rel, next.done) && next.done) next.done(false);
}

bool Streaming() { return platform::ContentStreaming(); }
bool WhenStreamed(std::function<void()> fn) { return platform::WhenContentStreamed(std::move(fn)); }

namespace {
// A folder's listing answers every look-up in it: one stat through the page's script file
// system walks the whole path, and most candidates (other extensions) miss.
const std::vector<std::string>& FilesIn(std::string_view dir) {
  auto& listed = state().listed;
  if (auto it = listed.find(dir); it != listed.end()) return it->second;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(std::string(dir), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return listed.emplace(std::string(dir), std::move(names)).first->second;
}

bool Listed(const std::string& file) {
  size_t slash = file.rfind('/');
  if (slash == std::string::npos) return false;
  const std::vector<std::string>& names = FilesIn(std::string_view(file).substr(0, slash));
  return std::binary_search(names.begin(), names.end(), std::string_view(file).substr(slash + 1));
}
}  // namespace

std::string Locate(std::string_view path, const std::vector<std::string>& extensions) {
  if (path.empty() || path.find("..") != std::string_view::npos) return {};
  std::string base = state().root + "/" + std::string(path);
  // The page's file system answers slowly (its script walks the path); its content changes
  // only when something lands, so an answer is kept until then.
  const unsigned generation = platform::ContentGeneration();
  std::string key;
  if (generation) {
    State& s = state();
    if (s.locatedGeneration != generation) {
      s.located.clear();
      s.listed.clear();
      s.locatedGeneration = generation;
    }
    key = base;
    for (const std::string& ext : extensions) key.append(1, '\n').append(ext);
    if (auto it = s.located.find(key); it != s.located.end()) return it->second;
  }
  std::string found;
  std::error_code ec;
  // A path the file system would normalise is looked up as given.
  const bool listing = generation && base.find("//") == std::string::npos && base.find("/./") == std::string::npos;
  for (const std::string& ext : extensions) {
    std::string f = base + ext;
    if (listing ? Listed(f) : fs::is_regular_file(f, ec)) {
      found = std::move(f);
      break;
    }
  }
  if (generation) state().located.emplace(std::move(key), found);
  return found;
}

std::vector<std::string> List(std::string_view folder) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::path dir = fs::path(state().root) / std::string(folder);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    out.push_back(it->path().stem().string());
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void ClearCache() { state().cache.clear(); }

namespace detail {
std::shared_ptr<Asset> Cached(std::type_index type, std::string_view path) {
  auto& c = state().cache;
  auto it = c.find(std::pair<std::type_index, std::string_view>(type, path));
  return it == c.end() ? nullptr : it->second;
}
void Store(std::type_index type, std::string_view path, std::shared_ptr<Asset> asset) {
  state().cache[{type, std::string(path)}] = std::move(asset);
}
void ReportMissing(std::string_view path, const std::string& error) {
  Log::Error("Resources: cannot load '" + std::string(path) + "': " + error);
}
}  // namespace detail
}  // namespace Resources

}  // namespace sg
