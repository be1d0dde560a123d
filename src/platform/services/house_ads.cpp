/*
 * Imitates an ad network inside the process: a load is answered after a delay with an outcome
 * taken from an override or a JSON file, and a full-screen ad runs on the registered screen or on
 * a timer alone. Banner, interstitial and rewarded objects hand their loads to AnswerLoad and
 * their shows to PresentFullScreen, then turn what comes back into their own events. They share
 * one process-wide Globals. A load begun before MobileAds::Initialize fails, and a full-screen
 * Show does nothing until a load has filled.
 */
#include "platform/services/house_ads.h"

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/services/pump.h"
#include "platform/services/service_log.h"

namespace sg::platform::ads {

using services::After;
using services::LogLevel;
using services::ServiceLog;

namespace {
struct Globals {
  bool initialized = false;
  std::string appId;
  HouseAdScreen* screen = nullptr;
  std::string settingsPath;
  bool overridden = false;
  HouseAdSettings override;
  std::string lastSettingsError;  // a broken file is reported once, not at every load
};
Globals& G() {
  static Globals g;
  return g;
}

LoadOutcome ParseOutcome(const nlohmann::json& j, LoadOutcome fallback) {
  if (!j.is_string()) throw std::runtime_error("\"load\" must be one of fill, fail, timeout, nofill");
  std::string s = j.get<std::string>();
  if (s == "fill") return LoadOutcome::Fill;
  if (s == "fail") return LoadOutcome::Fail;
  if (s == "timeout") return LoadOutcome::Timeout;
  if (s == "nofill") return LoadOutcome::NoFill;
  (void)fallback;
  throw std::runtime_error("\"load\": unknown outcome \"" + s + "\" (fill, fail, timeout or nofill)");
}

// A missing key keeps the default. Both ends count as valid: 0 and 600 pass, while -1, 600.5 and
// the string "5" throw and so reject the whole file.
double ParseSeconds(const nlohmann::json& j, const char* key, double fallback) {
  if (!j.contains(key)) return fallback;
  const auto& v = j[key];
  if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 600)
    throw std::runtime_error(std::string("\"") + key + "\" must be a number of seconds from 0 to 600");
  return v.get<double>();
}

// Runs anew for each load and show, so an edited file takes effect at the next one without a
// restart. An override wins before the file is touched, and a missing file means defaults, not an
// error.
HouseAdSettings ReadSettings() {
  Globals& g = G();
  if (g.overridden) return g.override;
  HouseAdSettings s;
  if (g.settingsPath.empty()) return s;
  auto text = ReadFile(g.settingsPath);
  if (!text) {
    g.lastSettingsError.clear();
    return s;
  }
  try {
    nlohmann::json j = nlohmann::json::parse(*text);
    if (!j.is_object()) throw std::runtime_error("the file must hold one JSON object");
    // The top-level "load" is the base for all three formats and a format's own object replaces
    // it: {"load":"fail","banner":{"load":"fill"}} fills banners and fails the other two.
    LoadOutcome all = j.contains("load") ? ParseOutcome(j["load"], LoadOutcome::Fill) : LoadOutcome::Fill;
    s.banner = s.interstitial = s.rewarded = all;
    for (auto [key, slot] : {std::pair{"banner", &s.banner}, std::pair{"interstitial", &s.interstitial},
                             std::pair{"rewarded", &s.rewarded}}) {
      if (!j.contains(key)) continue;
      if (!j[key].is_object() || !j[key].contains("load"))
        throw std::runtime_error(std::string("\"") + key + "\" must be an object with \"load\"");
      *slot = ParseOutcome(j[key]["load"], all);
    }
    s.loadSeconds = ParseSeconds(j, "loadSeconds", s.loadSeconds);
    s.timeoutSeconds = ParseSeconds(j, "timeoutSeconds", s.timeoutSeconds);
    s.videoSeconds = ParseSeconds(j, "videoSeconds", s.videoSeconds);
    s.closeDelaySeconds = ParseSeconds(j, "closeDelaySeconds", s.closeDelaySeconds);
    s.endCardSeconds = ParseSeconds(j, "endCardSeconds", s.endCardSeconds);
    g.lastSettingsError.clear();
  } catch (const std::exception& e) {
    std::string error = g.settingsPath + ": " + e.what() + "; every load fills";
    // The text holds both path and cause, so a different mistake in the same file is logged again
    // while a repeated one stays quiet.
    if (error != g.lastSettingsError) ServiceLog(LogLevel::Warning, "house ads: " + error);
    g.lastSettingsError = error;
    // Returns fresh settings because `s` may be half filled: with "load":"fail" and
    // "loadSeconds":700, the outcomes are already Fail when the seconds throw.
    return HouseAdSettings{};
  }
  return s;
}

LoadOutcome OutcomeFor(const HouseAdSettings& s, AdFormat f) {
  switch (f) {
    case AdFormat::Banner: return s.banner;
    case AdFormat::Interstitial: return s.interstitial;
    case AdFormat::Rewarded: return s.rewarded;
  }
  return LoadOutcome::Fill;
}

// Schedules the answer of one load: `fill` or `fail(message)`, unless `alive` says the ad went away.
void AnswerLoad(AdFormat format, const std::string& unitId, std::function<bool()> alive, std::function<void()> fill,
                std::function<void(std::string)> fail) {
  // Outcome and delay are settled when the load starts; settings changed during the wait affect
  // only later loads.
  HouseAdSettings s = ReadSettings();
  LoadOutcome outcome = OutcomeFor(s, format);
  if (!G().initialized) outcome = LoadOutcome::Fail;
  // Tested before the outcome, so an empty id is reported after loadSeconds even when the settings
  // ask for a timeout.
  if (unitId.empty()) {
    After(s.loadSeconds, [alive, fail] {
      // `alive` is asked when the delay ends, not when it is scheduled. The callbacks hold raw
      // `this` pointers, so calling one without this test could reach a destroyed ad.
      if (alive()) fail("Invalid request: no ad unit id");
    });
    return;
  }
  switch (outcome) {
    case LoadOutcome::Fill:
      After(s.loadSeconds, [alive, fill] {
        if (alive()) fill();
      });
      break;
    case LoadOutcome::Fail:
      After(s.loadSeconds, [alive, fail] {
        if (alive()) fail(G().initialized ? "Internal error" : "Internal error: the ad network is not initialized");
      });
      break;
    case LoadOutcome::Timeout:
      After(s.timeoutSeconds, [alive, fail] {
        if (alive()) fail("Network error: the request timed out");
      });
      break;
    case LoadOutcome::NoFill:
      After(s.loadSeconds, [alive, fail] {
        if (alive()) fail("No fill");
      });
      break;
  }
}

// Plays a full-screen ad on the screen (or unseen without one) and relays what happens.
void PresentFullScreen(const FullScreenAd& ad, std::function<void(ScreenEvent)> report) {
  // The flag is shared because `guarded` is copied into the screen's callback and the timer; a
  // flag held by value would let each copy report its own Closed.
  auto closed = std::make_shared<bool>(false);
  auto guarded = [closed, report](ScreenEvent e) {
    if (*closed) return;
    // Set before reporting, so an event sent from inside a Closed handler is already dropped.
    if (e == ScreenEvent::Closed) *closed = true;
    report(e);
  };
  if (HouseAdScreen* screen = G().screen) {
    screen->PresentFullScreen(ad, guarded);
    return;
  }
  // Without a screen the opening events are raised inside this call, before the ad's Show returns.
  // The rest wait for the sum of both times: 15 s of video and a 5 s close delay end at 20 s.
  guarded(ScreenEvent::Opened);
  if (ad.format == AdFormat::Rewarded) guarded(ScreenEvent::Started);
  After(ad.durationSeconds + ad.closeDelaySeconds, [guarded, ad] {
    // Completed has to precede Closed, since `guarded` lets nothing through afterwards and the
    // reward would be lost.
    if (ad.format == AdFormat::Rewarded) guarded(ScreenEvent::Completed);
    guarded(ScreenEvent::Closed);
  });
}
}  // namespace

// ---- MobileAds ------------------------------------------------------------------

void MobileAds::Initialize(const std::string& appId) {
  G().initialized = true;
  G().appId = appId;
  ServiceLog(LogLevel::Info, "house ads: initialized for " + (appId.empty() ? std::string("(no app id)") : appId));
}
void MobileAds::SetiOSAppPauseOnBackground(bool) {}
bool MobileAds::initialized() { return G().initialized; }
const std::string& MobileAds::appId() { return G().appId; }
void MobileAds::SetScreen(HouseAdScreen* screen) { G().screen = screen; }
HouseAdScreen* MobileAds::screen() { return G().screen; }
void MobileAds::SetSettingsPath(std::string path) { G().settingsPath = std::move(path); }
HouseAdSettings MobileAds::Settings() { return ReadSettings(); }
// The settings are copied, so the caller's object may go away after the call. Null switches back
// to the settings file.
void MobileAds::OverrideSettings(const HouseAdSettings* settings) {
  G().overridden = settings != nullptr;
  if (settings) G().override = *settings;
}
// Keeps only the screen and the settings path, saved first because the assignment wipes them.
// Initialize must be called again before loads can fill.
void MobileAds::Reset() {
  HouseAdScreen* screen = G().screen;
  std::string path = G().settingsPath;
  G() = Globals{};
  G().screen = screen;
  G().settingsPath = path;
  RewardBasedVideoAd::Instance().ResetForTests();
}

// ---- BannerView -------------------------------------------------------------------

struct BannerView::State {
  std::string unitId;
  AdSize size;
  AdPosition position;
  // `visible` records that the banner was asked for, not that it is drawn; it needs `loaded` as
  // well to be on screen.
  bool destroyed = false, loaded = false, visible = false;
  // Counts loads so that only the newest is answered: after two quick calls the first holds 1,
  // finds 2 here and is dropped.
  int generation = 0;
};

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position) : s_(std::make_shared<State>()) {
  s_->unitId = std::move(unitId);
  s_->size = size;
  s_->position = position;
}
BannerView::~BannerView() { Destroy(); }

// `loaded` is left as it was, so a banner already showing stays up while a reload waits, and also
// if that reload fails.
void BannerView::LoadAd(const AdRequest&) {
  if (s_->destroyed) return;
  int gen = ++s_->generation;
  std::weak_ptr<State> weak = s_;
  auto alive = [weak, gen] {
    auto s = weak.lock();
    return s && !s->destroyed && s->generation == gen;
  };
  AnswerLoad(
      AdFormat::Banner, s_->unitId, alive,
      [this, weak] {
        if (auto s = weak.lock()) s->loaded = true;
        if (auto s = weak.lock(); s && s->visible && G().screen) G().screen->SetBannerVisible(true, s->size, s->position);
        // Raised last, so a handler already finds loaded() true and the screen up to date.
        OnAdLoaded.Raise();
      },
      [this](std::string m) { OnAdFailedToLoad.Raise(m); });
}

// A banner shown before it loaded appears once it has.
void BannerView::Show() {
  if (s_->destroyed) return;
  s_->visible = true;
  if (s_->loaded && G().screen) G().screen->SetBannerVisible(true, s_->size, s_->position);
}
void BannerView::Hide() {
  if (s_->destroyed) return;
  // Also cancels a Show still waiting for its load, because the fill callback draws only when
  // `visible` is set.
  s_->visible = false;
  if (G().screen) G().screen->SetBannerVisible(false, s_->size, s_->position);
}
void BannerView::Destroy() {
  // Makes a second call harmless, which the destructor relies on after an explicit Destroy.
  if (!s_ || s_->destroyed) return;
  if (s_->visible && G().screen) G().screen->SetBannerVisible(false, s_->size, s_->position);
  s_->destroyed = true;
  s_->visible = false;
}
bool BannerView::loaded() const { return s_->loaded && !s_->destroyed; }
bool BannerView::visible() const { return s_->visible && s_->loaded && !s_->destroyed; }

// ---- InterstitialAd ---------------------------------------------------------------

struct InterstitialAd::State {
  std::string unitId;
  // Apart from `loading`, these flags are never set back, so one object is shown at most once.
  bool destroyed = false, loading = false, loaded = false, shown = false, closed = false;
};

InterstitialAd::InterstitialAd(std::string unitId) : s_(std::make_shared<State>()) { s_->unitId = std::move(unitId); }
InterstitialAd::~InterstitialAd() { Destroy(); }

void InterstitialAd::LoadAd(const AdRequest&) {
  // One interstitial object loads once, as the SDK's do.
  if (s_->destroyed || s_->loading || s_->loaded || s_->shown) return;
  s_->loading = true;
  std::weak_ptr<State> weak = s_;
  // No load counter is needed as in the banner: `loading` already refuses a second load while one
  // is waiting.
  auto alive = [weak] {
    auto s = weak.lock();
    return s && !s->destroyed;
  };
  AnswerLoad(
      AdFormat::Interstitial, s_->unitId, alive,
      [this, weak] {
        if (auto s = weak.lock()) {
          s->loading = false;
          s->loaded = true;
        }
        OnAdLoaded.Raise();
      },
      [this, weak](std::string m) {
        // With `loaded` still false, clearing this lets the same object try LoadAd again after a
        // failure.
        if (auto s = weak.lock()) s->loading = false;
        OnAdFailedToLoad.Raise(m);
      });
}

bool InterstitialAd::IsLoaded() const { return s_->loaded && !s_->destroyed && !s_->shown; }

void InterstitialAd::Show() {
  if (!IsLoaded()) return;
  // Set before presenting because Opened may be raised inside that call; a handler that calls Show
  // again is then stopped by IsLoaded.
  s_->shown = true;
  FullScreenAd ad;
  ad.format = AdFormat::Interstitial;
  ad.unitId = s_->unitId;
  ad.closeDelaySeconds = ReadSettings().closeDelaySeconds;
  std::weak_ptr<State> weak = s_;
  PresentFullScreen(ad, [this, weak](ScreenEvent e) {
    auto s = weak.lock();
    // After Destroy the remaining events are swallowed, so OnAdClosed is not raised for an ad
    // destroyed while showing.
    if (!s || s->destroyed) return;
    switch (e) {
      case ScreenEvent::Opened: OnAdOpening.Raise(); break;
      case ScreenEvent::LeftApplication: OnAdLeavingApplication.Raise(); break;
      case ScreenEvent::Closed:
        s->closed = true;
        OnAdClosed.Raise();
        break;
      default: break;
    }
  });
}

bool InterstitialAd::IsShowing() const { return s_->shown && !s_->closed && !s_->destroyed; }

void InterstitialAd::Destroy() {
  if (s_) s_->destroyed = true;
}

// ---- RewardBasedVideoAd -----------------------------------------------------------

RewardBasedVideoAd& RewardBasedVideoAd::Instance() {
  static RewardBasedVideoAd instance;
  return instance;
}

void RewardBasedVideoAd::LoadAd(const AdRequest&, const std::string& unitId) {
  // A load while one is under way is ignored, as the SDK does; a loaded video stays loaded.
  if (loading_ || showing_) return;
  // A ready video for the same unit is announced again without a new load or count; a different
  // unit id discards it and starts over.
  if (loaded_ && unitId == unitId_) {
    After(0, [this] { OnAdLoaded.Raise(); });
    return;
  }
  loaded_ = false;
  loading_ = true;
  unitId_ = unitId;
  ++loadsStarted_;
  int gen = ++generation_;
  AnswerLoad(
      AdFormat::Rewarded, unitId, [this, gen] { return gen == generation_; },
      [this] {
        loading_ = false;
        loaded_ = true;
        OnAdLoaded.Raise();
      },
      [this](std::string m) {
        loading_ = false;
        OnAdFailedToLoad.Raise(m);
      });
}

bool RewardBasedVideoAd::IsLoaded() const { return loaded_ && !showing_; }

void RewardBasedVideoAd::Show() {
  if (!IsLoaded()) return;
  // The video is used up as soon as it starts, so another Show needs a new LoadAd.
  loaded_ = false;
  showing_ = true;
  ++showsStarted_;
  Play();
}

void RewardBasedVideoAd::Play() {
  HouseAdSettings s = ReadSettings();
  FullScreenAd ad;
  ad.format = AdFormat::Rewarded;
  ad.unitId = unitId_;
  ad.durationSeconds = s.videoSeconds;
  ad.endCardSeconds = s.endCardSeconds;
  // The reward is fixed at the start; settings changed while the video plays do not alter what is
  // granted.
  Reward reward{s.rewardType, s.rewardAmount};
  int gen = generation_;
  PresentFullScreen(ad, [this, reward, gen](ScreenEvent e) {
    if (gen != generation_) return;
    switch (e) {
      case ScreenEvent::Opened: OnAdOpening.Raise(); break;
      case ScreenEvent::Started: OnAdStarted.Raise(); break;
      // The reward hangs on Completed alone; a Closed that arrives without it grants nothing.
      case ScreenEvent::Completed: OnAdRewarded.Raise(reward); break;
      case ScreenEvent::LeftApplication: OnAdLeavingApplication.Raise(); break;
      case ScreenEvent::Closed:
        // Cleared before the event so that a handler can call LoadAd for the next video, which is
        // ignored while `showing_` is set.
        showing_ = false;
        OnAdClosed.Raise();
        break;
    }
  });
}

void RewardBasedVideoAd::ResetForTests() {
  loading_ = loaded_ = showing_ = false;
  // Raised rather than zeroed: from 0 the next load would be number 1 again, and an answer still
  // pending from an earlier load 1 would be accepted.
  ++generation_;
  loadsStarted_ = showsStarted_ = 0;
  unitId_.clear();
  // The instance outlives a reset, so its listeners must be dropped by hand or they would hear
  // later events too.
  OnAdLoaded.Clear();
  OnAdFailedToLoad.Clear();
  OnAdOpening.Clear();
  OnAdStarted.Clear();
  OnAdRewarded.Clear();
  OnAdClosed.Clear();
  OnAdLeavingApplication.Clear();
}

}  // namespace sg::platform::ads
