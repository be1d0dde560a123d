/*
 * Runs HTTP calls without blocking, through the browser's fetch under Emscripten and libcurl's
 * multi interface elsewhere. Send starts a transfer and keeps a heap-allocated Call with the
 * buffers the transfer still points into; when it ends, its completion and reply go into
 * finished_, and Poll hands them out through Deliver. The Call must stay at one address until its
 * transfer is over, which is why the maps hold unique_ptrs. With libcurl the transfers move only
 * inside Poll, while the browser works by itself and Poll just delivers.
 */
#include "platform/services/http_client.h"

#include <algorithm>
#include <deque>
#include <map>

#ifdef __EMSCRIPTEN__
#include <emscripten/em_asm.h>
#include <emscripten/fetch.h>

#include <cstring>
#else
#include <curl/curl.h>
#endif

namespace sg::platform {
namespace {

using Finished = std::deque<std::pair<std::function<void(const HttpReply&)>, HttpReply>>;

// Runs out of a local batch: a completion may start new calls or destroy the client.
void Deliver(Finished& finished) {
  Finished batch;
  // The member queue is empty before the first completion runs, so a Poll made from inside a
  // completion cannot deliver the same reply twice.
  batch.swap(finished);
  for (auto& [done, reply] : batch)
    if (done) done(reply);
}

#ifdef __EMSCRIPTEN__

// A call is owned by pending_ from before its fetch starts until OnDone; calls_ maps the open
// fetch handles to the same Calls without owning them.
class FetchClient : public HttpClient {
 public:
  ~FetchClient() override {
    for (auto& entry : calls_) emscripten_fetch_close(entry.first);
  }

  void Send(const HttpCall& call, std::function<void(const HttpReply&)> done) override {
    // Outside a page (the unit tests under node) there is no fetch: no answer.
    if (!EM_ASM_INT({ return typeof XMLHttpRequest != 'undefined'; })) {
      // The failure takes the usual way through finished_, so the completion still runs from a
      // later Poll and InFlight counts it until then.
      HttpReply r;
      r.error = "no network here";
      finished_.push_back({std::move(done), r});
      return;
    }
    auto c = std::make_unique<Call>();
    c->owner = this;
    c->body = call.body;
    c->done = std::move(done);
    c->headerText = {"Content-Type", "application/json"};
    if (!call.bearer.empty()) {
      c->headerText.push_back("Authorization");
      c->headerText.push_back("Bearer " + call.bearer);
    }
    // Pointers are taken only once headerText is complete: a later push_back could move the
    // strings and leave them dangling. The list alternates names and values and ends with a null.
    for (const std::string& h : c->headerText) c->headers.push_back(h.c_str());
    c->headers.push_back(nullptr);
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, call.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = c->headers.data();
    if (call.method == "POST" || call.method == "PUT") {
      attr.requestData = c->body.data();
      attr.requestDataSize = c->body.size();
    }
    attr.timeoutMSecs = static_cast<unsigned>(call.timeoutSeconds * 1000);
    // One handler serves both: fetch reports an HTTP status such as 404 through onerror, and that
    // is still a reply with a status.
    attr.onsuccess = OnDone;
    attr.onerror = OnDone;
    attr.userData = c.get();
    Call* raw = c.get();
    pending_.emplace(raw, std::move(c));
    emscripten_fetch_t* f = emscripten_fetch(&attr, call.url.c_str());
    // If OnDone already ran inside emscripten_fetch, the Call is gone from pending_ and the handle
    // closed, so it must not be listed as open.
    if (f && pending_.count(raw)) calls_.emplace(f, raw);
  }

  void Poll() override { Deliver(finished_); }
  int InFlight() const override { return static_cast<int>(pending_.size() + finished_.size()); }

 private:
  struct Call {
    FetchClient* owner;
    std::string body;
    std::vector<std::string> headerText;
    std::vector<const char*> headers;
    std::function<void(const HttpReply&)> done;
  };

  static void OnDone(emscripten_fetch_t* f) {
    Call* c = static_cast<Call*>(f->userData);
    FetchClient* self = c->owner;
    HttpReply r;
    r.status = f->status;
    if (f->numBytes > 0 && f->data) r.body.assign(f->data, static_cast<size_t>(f->numBytes));
    if (r.status == 0) r.error = "no answer";
    // Moved out first, because erasing the pending_ entry destroys the Call that held it.
    std::function<void(const HttpReply&)> done = std::move(c->done);
    self->calls_.erase(f);
    self->pending_.erase(c);
    emscripten_fetch_close(f);
    self->finished_.push_back({std::move(done), r});
  }

  std::map<Call*, std::unique_ptr<Call>> pending_;
  std::map<emscripten_fetch_t*, Call*> calls_;
  Finished finished_;
};

#else

class CurlClient : public HttpClient {
 public:
  CurlClient() {
    // A static local, so libcurl's global setup runs once for the process however many clients are
    // made.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    multi_ = curl_multi_init();
  }
  ~CurlClient() override {
    for (auto& [easy, call] : calls_) {
      curl_multi_remove_handle(multi_, easy);
      curl_slist_free_all(call->headers);
      curl_easy_cleanup(easy);
    }
    curl_multi_cleanup(multi_);
  }

  void Send(const HttpCall& call, std::function<void(const HttpReply&)> done) override {
    auto c = std::make_unique<Call>();
    c->done = std::move(done);
    c->body = call.body;
    CURL* e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_URL, call.url.c_str());
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, call.method.c_str());
    c->headers = curl_slist_append(c->headers, "Content-Type: application/json");
    if (!call.bearer.empty())
      c->headers = curl_slist_append(c->headers, ("Authorization: Bearer " + call.bearer).c_str());
    // No "Expect: 100-continue" round trip for the small bodies.
    c->headers = curl_slist_append(c->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, c->headers);
    if (call.method == "POST" || call.method == "PUT") {
      // libcurl does not copy POSTFIELDS; it reads from c->body, which lives in calls_ until Poll
      // takes the finished call out.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, c->body.data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(c->body.size()));
    }
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(call.timeoutSeconds * 1000));
    // Connecting may take at most 5 s of the whole allowance: a timeout of 8 gives 5000 ms here,
    // one of 3 gives 3000.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(call.timeoutSeconds, 5.0) * 1000));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TCP_NODELAY, 1L);
    // Only the game's own service: http or https, and no redirect to anywhere else.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlClient::Write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, c.get());
    curl_multi_add_handle(multi_, e);
    calls_.emplace(e, std::move(c));
    // Answers come from Poll() only, so a completion never runs inside Send().
  }

  void Poll() override {
    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      CURL* e = m->easy_handle;
      auto it = calls_.find(e);
      if (it == calls_.end()) continue;
      std::unique_ptr<Call> c = std::move(it->second);
      calls_.erase(it);
      HttpReply r;
      // CURLE_OK means an answer arrived, whatever its status: a 404 is reported with its code and
      // body, not as an error. The result is read before the handle is removed, since m does not
      // outlive that.
      if (m->data.result == CURLE_OK) {
        long code = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
        r.status = static_cast<int>(code);
        r.body = std::move(c->received);
      } else {
        r.timedOut = m->data.result == CURLE_OPERATION_TIMEDOUT;
        r.error = curl_easy_strerror(m->data.result);
      }
      curl_multi_remove_handle(multi_, e);
      curl_slist_free_all(c->headers);
      curl_easy_cleanup(e);
      finished_.push_back({std::move(c->done), std::move(r)});
    }
    Deliver(finished_);
  }
  int InFlight() const override { return static_cast<int>(calls_.size() + finished_.size()); }

 private:
  struct Call {
    std::string body, received;
    curl_slist* headers = nullptr;
    std::function<void(const HttpReply&)> done;
  };
  // Returning fewer bytes than offered makes libcurl stop the transfer with an error, which Poll
  // reports as a reply with status 0. The limit is 1048576 bytes: with 1048000 held, a piece of
  // 1000 is turned away.
  static size_t Write(char* p, size_t size, size_t n, void* user) {
    Call* c = static_cast<Call*>(user);
    // The service's answers are small; a runaway body is cut off (the call then fails).
    if (c->received.size() + size * n > (1u << 20)) return 0;
    c->received.append(p, size * n);
    return size * n;
  }

  CURLM* multi_ = nullptr;
  std::map<CURL*, std::unique_ptr<Call>> calls_;
  Finished finished_;
};

#endif

}  // namespace

std::unique_ptr<HttpClient> CreateHttpClient() {
#ifdef __EMSCRIPTEN__
  return std::make_unique<FetchClient>();
#else
  return std::make_unique<CurlClient>();
#endif
}

}  // namespace sg::platform
