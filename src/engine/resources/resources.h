// Resources by path under the content root: "Prefabs_UI/Pause" is a file of
// that path with one of the asset type's extensions. Loaded assets are cached.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace sg {

class Asset {
 public:
  virtual ~Asset() = default;
  const std::string& path() const { return path_; }  // resource path, no extension
  const std::string& name() const { return name_; }  // last segment of the path
  void SetPath(std::string p);

 private:
  std::string path_, name_;
};

// A text resource: .csv, .txt, .json.
class TextAsset : public Asset {
 public:
  static std::vector<std::string> Extensions() { return {".csv", ".txt", ".json"}; }
  static std::shared_ptr<TextAsset> LoadFile(const std::string& file, std::string& error);
  const std::string& text() const { return text_; }
  void SetText(std::string t) { text_ = std::move(t); }

 private:
  std::string text_;
};

namespace Resources {
// The whole file, or nothing with the reason in `error`.
std::optional<std::string> ReadWholeFile(const std::string& file, std::string& error);
void SetRoot(std::string dir);
const std::string& Root();
// Full file path of the first existing file for path + one of the extensions; empty when none.
std::string Locate(std::string_view path, const std::vector<std::string>& extensions);
// Names (without extension) of the files directly in a resource folder, sorted.
std::vector<std::string> List(std::string_view folder);
void ClearCache();

// A late file for what a screen shows now goes at once; the others wait for the loading
// screen to go (below).
enum class LateFetch { AfterCover, Now };

// Large resources that the web page leaves out of its first download (the music) sit next to
// the page under "late/<path><extension>". Starts fetching one into the content folder and
// calls `done(ok)` later on the main thread; false (and no call) when this platform has every
// file on disk already or cannot fetch.
bool FetchLate(std::string_view path, std::string_view extension, std::function<void(bool ok)> done,
               LateFetch when = LateFetch::AfterCover);
// While a loading screen covers the view (RenderSettings::SceneCovered), late files are
// asked for only once it has gone, one a frame (the engine pumps them): a slow phone's
// start-up frames stay the title's own.
void PumpLateFetches();

// The web page fetches a second package right after its first frame (web/packages.txt): until
// it lands, its files read as missing. Streaming() is true while it is on its way;
// WhenStreamed calls `fn` once it has landed, or returns false (and never calls) when nothing
// is coming.
bool Streaming();
bool WhenStreamed(std::function<void()> fn);

namespace detail {
std::shared_ptr<Asset> Cached(std::type_index type, std::string_view path);
void Store(std::type_index type, std::string_view path, std::shared_ptr<Asset> asset);
void ReportMissing(std::string_view path, const std::string& error);
}  // namespace detail

// The asset, or null (with the reason in `error` when given).
template <class T>
std::shared_ptr<T> Load(std::string_view path, std::string* error = nullptr) {
  if (auto c = detail::Cached(typeid(T), path)) return std::static_pointer_cast<T>(c);
  std::string file = Locate(path, T::Extensions());
  std::string err;
  if (file.empty()) {
    err = "not found";
    if (error) *error = err;
    return nullptr;
  }
  std::shared_ptr<T> a = T::LoadFile(file, err);
  if (!a) {
    if (error) *error = err;
    detail::ReportMissing(path, err);
    return nullptr;
  }
  a->SetPath(std::string(path));
  detail::Store(typeid(T), path, a);
  return a;
}

// An asset made elsewhere (decoded over several frames) kept as what Load(path) gives.
template <class T>
void Keep(std::string_view path, const std::shared_ptr<T>& asset) {
  asset->SetPath(std::string(path));
  detail::Store(typeid(T), path, asset);
}
}  // namespace Resources

}  // namespace sg
