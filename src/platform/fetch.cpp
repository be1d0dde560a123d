#include "platform/fetch.h"

#include "platform/files.h"
#include "platform/stream.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/em_asm.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <set>
#endif

namespace sg::platform {

namespace {
int g_pending = 0;

#ifdef __EMSCRIPTEN__
struct Request {
  std::string url, dest;
  FetchDone done;
};

void Finish(emscripten_fetch_t* fetch, bool ok, std::string error) {
  std::unique_ptr<Request> req(static_cast<Request*>(fetch->userData));
  if (ok) {
    std::string bytes(fetch->data, static_cast<size_t>(fetch->numBytes));
    // Dozens of files land in a few folders (the avatar icons): each folder is made once, as
    // making it walks the whole path in the page's file system.
    static std::set<std::string, std::less<>> made;
    size_t slash = req->dest.rfind('/');
    if (slash != std::string::npos && slash > 0) {
      std::string dir = req->dest.substr(0, slash);
      if (!made.count(dir) && MakeDirs(dir)) made.insert(std::move(dir));
    }
    std::string writeError;
    if (!WriteFileAtomic(req->dest, bytes, &writeError)) {
      ok = false;
      error = "cannot write " + req->dest + ": " + writeError;
    }
    ContentLanded();
  }
  emscripten_fetch_close(fetch);
  --g_pending;
  if (req->done) req->done(ok, ok ? std::string() : req->url + ": " + error);
}

void OnSuccess(emscripten_fetch_t* fetch) {
  if (fetch->status == 200)
    Finish(fetch, true, {});
  else
    Finish(fetch, false, "HTTP " + std::to_string(fetch->status));
}
// The page's build version (boot.js), asked with every file so the offline copy never mixes
// two versions' files.
std::string VersionQuery() {
  static const std::string query = [] {
    char v[64] = {};
    EM_ASM({
      var v = typeof Module !== 'undefined' && Module['skyglideVersion'] ? encodeURIComponent(Module['skyglideVersion']) : "";
      stringToUTF8(v, $0, $1);
    }, v, static_cast<int>(sizeof v));
    return v[0] ? std::string("?v=") + v : std::string();
  }();
  return query;
}

void OnError(emscripten_fetch_t* fetch) {
  Finish(fetch, false, fetch->status ? "HTTP " + std::to_string(fetch->status) : std::string("network error"));
}
#endif
}  // namespace

bool FetchFileAsync(const std::string& url, const std::string& destPath, FetchDone done) {
#ifdef __EMSCRIPTEN__
  // Outside a page (the unit tests under node) there is nothing to fetch from.
  if (!EM_ASM_INT({ return typeof XMLHttpRequest != 'undefined'; })) return false;
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.onsuccess = OnSuccess;
  attr.onerror = OnError;
  attr.userData = new Request{url, destPath, std::move(done)};
  ++g_pending;
  emscripten_fetch(&attr, (url + VersionQuery()).c_str());
  return true;
#else
  (void)url;
  (void)destPath;
  (void)done;
  return false;
#endif
}

int FetchesPending() { return g_pending; }

}  // namespace sg::platform

#ifdef __EMSCRIPTEN__
// The page's tests wait on this before looking at the screen.
extern "C" EMSCRIPTEN_KEEPALIVE int sg_fetches_pending() { return sg::platform::FetchesPending(); }
#endif
