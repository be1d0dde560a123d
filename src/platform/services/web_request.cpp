/*
 * Runs GET requests in the background and reports a status code and an error text, not the body.
 * On the web each request is a browser fetch that ends in OnFinished; elsewhere the requests share
 * one curl multi handle, which PollAll moves forward on each pump. The caller's shared_ptr keeps
 * the request alive: the list and the callbacks here hold weak pointers, so a request that is let
 * go gets no result.
 */
#include "platform/services/web_request.h"

#include <vector>

#include "platform/services/pump.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/em_asm.h>
#include <emscripten/fetch.h>

#include <cstring>
#else
#include <curl/curl.h>
#endif

namespace sg::platform::net {

namespace {
// While set, it replaces the platform's answer; nullopt removes it again.
std::optional<Reachability> g_override;
}  // namespace

void OverrideReachability(std::optional<Reachability> r) { g_override = r; }

#ifdef __EMSCRIPTEN__

Reachability InternetReachability() {
  if (g_override) return *g_override;
  // Only an onLine of exactly false counts as offline; without a navigator object the answer is
  // online.
  int online = EM_ASM_INT({ return (typeof navigator == 'undefined' || navigator.onLine !== false) ? 1 : 0; });
  return online ? Reachability::ReachableViaLocalAreaNetwork : Reachability::NotReachable;
}

struct WebRequest::Impl {
  emscripten_fetch_t* fetch = nullptr;
  std::weak_ptr<WebRequest>* owner = nullptr;  // handed to the fetch; freed when it ends
};

namespace {
// Ends a fetch on both outcomes. The heap-allocated weak pointer is freed here, whether or not the
// request still exists.
void Finish(emscripten_fetch_t* fetch, bool ok) {
  auto* owner = static_cast<std::weak_ptr<WebRequest>*>(fetch->userData);
  if (auto req = owner->lock()) req->OnFinished(ok, fetch->status);
  delete owner;
  emscripten_fetch_close(fetch);
}
}  // namespace

#else

Reachability InternetReachability() {
  if (g_override) return *g_override;
  return Reachability::ReachableViaLocalAreaNetwork;
}

struct WebRequest::Impl {
  CURL* easy = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {
struct Multi {
  CURLM* handle = nullptr;
  std::vector<std::weak_ptr<WebRequest>> running;
  bool polling = false;
};
Multi& M() {
  static Multi m;
  return m;
}
// Must return the full size: curl takes any other number as a write error and stops the transfer.
size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }
}  // namespace

#endif

std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url, double limitSeconds) {
  std::shared_ptr<WebRequest> req(new WebRequest());
  req->impl_ = std::make_unique<Impl>();
#ifdef __EMSCRIPTEN__
  if (!EM_ASM_INT({ return typeof fetch == 'function'; })) {
    req->done_ = true;
    req->error_ = "no web requests outside a page";
    return req;
  }
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
  attr.timeoutMSecs = static_cast<unsigned long>(limitSeconds * 1000);
  attr.onsuccess = [](emscripten_fetch_t* f) { Finish(f, true); };
  attr.onerror = [](emscripten_fetch_t* f) { Finish(f, false); };
  req->impl_->owner = new std::weak_ptr<WebRequest>(req);
  attr.userData = req->impl_->owner;
  req->impl_->fetch = emscripten_fetch(&attr, url.c_str());
#else
  Multi& m = M();
  if (!m.handle) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m.handle = curl_multi_init();
  }
  // PollAll is registered with the pump once, not once per request.
  if (!m.polling) {
    m.polling = true;
    services::EveryPump([] { PollAll(); });
  }
  CURL* easy = curl_easy_init();
  req->impl_->easy = easy;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Covers the whole transfer, in milliseconds: 2.5 becomes 2500.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limitSeconds * 1000));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, req->impl_->errorBuffer);
  // Lets PollAll find the request that belongs to a finished curl handle.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, req.get());
  curl_multi_add_handle(m.handle, easy);
  m.running.push_back(req);
  // Starts the transfer now instead of at the next pump.
  PollAll();
#endif
  return req;
}

#ifdef __EMSCRIPTEN__
void WebRequest::OnFinished(bool ok, int status) {
  impl_->fetch = nullptr;
  impl_->owner = nullptr;
  // After Abort the fetch still ends here, and the "Request aborted" result must stand.
  if (done_) return;
  done_ = true;
  code_ = status;
  if (!ok) error_ = status ? "HTTP " + std::to_string(status) : std::string("Cannot connect to destination host");
  else if (status >= 400) error_ = "HTTP/1.1 " + std::to_string(status);
}
void WebRequest::PollAll() {}
#else
void WebRequest::OnFinished(bool, int) {}

void WebRequest::PollAll() {
  Multi& m = M();
  if (!m.handle || m.running.empty()) return;
  int still = 0;
  curl_multi_perform(m.handle, &still);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m.handle, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    WebRequest* raw = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
    for (auto& weak : m.running) {
      auto req = weak.lock();
      if (!req || req.get() != raw) continue;
      req->done_ = true;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &req->code_);
      if (msg->data.result != CURLE_OK) {
        req->error_ = req->impl_->errorBuffer[0] ? req->impl_->errorBuffer : curl_easy_strerror(msg->data.result);
      } else if (req->code_ >= 400) {
        req->error_ = "HTTP/1.1 " + std::to_string(req->code_);
      }
      // Frees the curl handle, and msg becomes invalid with it, so everything needed from msg has
      // to be read before this.
      req->Release();
    }
  }
  // Finished and abandoned requests leave the list after the loops, since erasing inside them
  // would break the iteration.
  std::erase_if(m.running, [](const std::weak_ptr<WebRequest>& w) {
    auto r = w.lock();
    return !r || r->done_;
  });
}
#endif

void WebRequest::Release() {
#ifdef __EMSCRIPTEN__
  // The fetch runs on to its own time limit; its end finds this request gone and frees itself.
  if (impl_) impl_->fetch = nullptr;
#else
  // Release can run twice, from PollAll or Abort and again from the destructor, so the pointer is
  // cleared after cleanup. The handle must leave the multi handle before it is freed.
  if (impl_ && impl_->easy) {
    curl_multi_remove_handle(M().handle, impl_->easy);
    curl_easy_cleanup(impl_->easy);
    impl_->easy = nullptr;
  }
#endif
}

// A request that has already finished keeps its result.
void WebRequest::Abort() {
  if (done_) return;
  Release();
  done_ = true;
  error_ = "Request aborted";
}

WebRequest::~WebRequest() { Release(); }

}  // namespace sg::platform::net
