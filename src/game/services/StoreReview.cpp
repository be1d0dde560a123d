/*
 * Puts the store rating question to the player and, separately, checks whether the device is
 * online. An accepted question leaves a flag and a follow-up in static members, which
 * OnApplicationFocus uses up when the game is in front again, so a StoreReview component must be
 * alive for the follow-up to run. The online check takes a negative reachability as final;
 * otherwise a coroutine on the caller's host makes a web request and writes the result back.
 */
#include "game/services/StoreReview.h"

#include <memory>

#include "engine/app/application.h"
#include "engine/app/prefs.h"
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/time/routine.h"
#include "engine/time/time.h"
#include "game/localization/GameLanguage.h"
#include "game/services/LogController.h"
#include "game/ui/GamePopup.h"
#include "game/util/BuildConfig.h"
#include "game/util/Format.h"
#include "platform/services/web_request.h"

namespace sg {

SG_REGISTER_COMPONENT(StoreReview);

// Only the OK action writes the key, so after a cancel the question may come again.
bool StoreReview::CanRequestStoreReview() { return PlayerPrefs::GetInt(kPrefKey, 0) == 0; }

std::string StoreReview::aosMarketUrl() { return BuildConfig::GetString("store.android", ""); }
std::string StoreReview::iosMarketUrl() { return BuildConfig::GetString("store.ios", ""); }

// onCancel also runs when the question was accepted earlier or no popup could be made, so a caller
// that waits for an answer can go on.
void StoreReview::RequestStoreReview(const std::string& id, std::function<void()> onOk,
                                     std::function<void()> onCancel, std::function<void()> onPostOkAction) {
  if (!CanRequestStoreReview()) {
    if (onCancel) onCancel();
    return;
  }
  clickedStoreReview = false;
  GamePopup* popup = GamePopup::Popup_TwoButton();
  if (!popup) {
    // No question can be shown: as if declined, nothing stored.
    if (onCancel) onCancel();
    return;
  }
  popup->SetText(GameLanguage::GetText("ui_please_vote"));
  popup->OnCancelSubscribe([id, onCancel] {
    LogController::StoreReviewCancel(id);
    if (onCancel) onCancel();
  });
  popup->OnOkSubscribe([id, onOk, onPostOkAction] {
    // Stored, like the flag, before the store opens, so that the return of the focus finds both.
    onPostOk = onPostOkAction;
    LogController::StoreReviewOk(id);
    PlayerPrefs::SetInt(kPrefKey, 1);
    clickedStoreReview = true;
    if (onOk) onOk();
    Application::OpenURL(Application::platform() == RuntimePlatform::IPhonePlayer ? iosMarketUrl() : aosMarketUrl());
  });
  popup->Open(0);
}

void StoreReview::OnApplicationFocus(bool focused) {
  if (!focused || !clickedStoreReview) return;
  clickedStoreReview = false;
  // Taken out and cleared before the call, so it runs once, and a follow-up that starts a new
  // request does not wipe out the new one's action.
  auto followUp = std::move(onPostOk);
  onPostOk = nullptr;
  if (followUp) followUp();
}

// ---- connectivity -----------------------------------------------------------------------

const char* EConnectionName(InternetChecker::EConnection c) {
  switch (c) {
    case InternetChecker::EConnection::DataNetwork: return "DataNetwork";
    case InternetChecker::EConnection::LocalAreaNetwork: return "LocalAreaNetwork";
    case InternetChecker::EConnection::Unavailable: return "Unavailable";
    case InternetChecker::EConnection::None: return "None";
  }
  return "None";
}

std::string InternetChecker::ADDRESS_PINGTEST() {
  return BuildConfig::GetString("connectivity.ping_address", "http://example.com/");
}

InternetChecker::EConnection InternetChecker::GetCurrentConnection() {
  switch (platform::net::InternetReachability()) {
    case platform::net::Reachability::ReachableViaLocalAreaNetwork: return EConnection::LocalAreaNetwork;
    case platform::net::Reachability::ReachableViaCarrierDataNetwork: return EConnection::DataNetwork;
    case platform::net::Reachability::NotReachable: return EConnection::Unavailable;
  }
  return EConnection::Unavailable;
}

namespace {
// The checker may be gone before the answer: the routine writes through a shared slot.
Routine Ping(std::shared_ptr<InternetChecker*> checker, InternetChecker::EConnection kind) {
  Log::Info(Format("Trying ping test... {0}", EConnectionName(kind)));
  auto request = platform::net::WebRequest::Get(InternetChecker::ADDRESS_PINGTEST(), 10);
  float elapsed = 0;
  // The limit adds up frame times: at 0.5 seconds a frame the loop gives up after six frames.
  // Completion is tested again below, so an answer that arrives in the last frame still counts.
  while (!request->isDone() && elapsed < InternetChecker::kLimitSeconds) {
    co_await NextFrame();
    elapsed += Time::deltaTime();
  }
  InternetChecker::EConnection result = kind;
  if (!request->isDone()) {
    request->Abort();
    result = InternetChecker::EConnection::Unavailable;
  } else if (!request->error().empty()) {
    Log::Info(request->error());
    result = InternetChecker::EConnection::Unavailable;
  }
  if (InternetChecker* c = *checker) {
    c->Connection = result;
    c->IsDone = true;
  }
}
}  // namespace

void InternetChecker::StartCheck(Component* host) {
  // IsDone is not reset here: call Clear before a repeated check, or the old true reads as the new
  // answer. When offline or without a host, the result is there on return.
  Connection = EConnection::None;
  EConnection now = GetCurrentConnection();
  if (now == EConnection::Unavailable || !host) {
    IsDone = true;
    Connection = EConnection::Unavailable;
    return;
  }
  auto slot = std::make_shared<InternetChecker*>(this);
  self_ = slot;
  host->StartCoroutine(Ping(slot, now));
}

void InternetChecker::Clear() {
  IsDone = false;
  Connection = EConnection::None;
}

InternetChecker::~InternetChecker() {
  // The Ping routine then finds null in the slot and drops its result.
  if (self_) *self_ = nullptr;
}

}  // namespace sg
