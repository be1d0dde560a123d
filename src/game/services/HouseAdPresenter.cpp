/*
 * Turns the house network's requests into panels and a strip made from prefabs, and passes what
 * happens on them back through a callback. The presenter registers itself as the network's screen,
 * picks a promotion for each ad, mutes the music and hands the panel the ad, the promotion and the
 * callback. From there the panel's Update drives everything from one elapsed time: shots,
 * progress, countdown, completion and closing. Closing runs back through the presenter, which
 * forgets the panel and restores the music before the network hears of it.
 */
#include "game/services/HouseAdPresenter.h"

#include <algorithm>
#include <cmath>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/audio/SoundController.h"
#include "game/data/DataTables.h"
#include "game/localization/GameLanguage.h"
#include "game/world/GameObjectManager.h"

namespace sg {

namespace ads = platform::ads;

SG_REGISTER_COMPONENT(HouseAdPresenter);
SG_REGISTER_COMPONENT(HouseAdPanel);
SG_REGISTER_COMPONENT(HouseAdBanner);

namespace {
// Returns null, after logging, when there is no object manager or the prefab cannot be made, so
// callers have to check.
GameObject* MakeCopy(const char* path, Transform* parent) {
  GameObjectManager* pool = GameObjectManager::Instance();
  GameObject* go = pool ? pool->CreateGameObject(path, parent, false) : nullptr;
  if (!go) Log::Error(std::string("house ads: cannot make ") + path);
  return go;
}

}  // namespace

// ---- presenter --------------------------------------------------------------------------

void HouseAdPresenter::Awake() { ads::MobileAds::SetScreen(this); }

// Unregisters only if no other presenter has taken the screen since. The music is released too, as
// no panel could do it once its owner is gone.
void HouseAdPresenter::OnDestroy() {
  if (ads::MobileAds::screen() == this) ads::MobileAds::SetScreen(nullptr);
  SetMusicHeld(false);
}

// Full-screen ads and the banner draw from the same counter, so they advance each other's turn:
// with three rows, four calls give rows 0, 1, 2 and 0. With an empty table only the name is set,
// and the blank icon, shots and link are skipped by the code that uses them.
HouseCreative HouseAdPresenter::NextCreative() {
  HouseCreative c;
  const auto& table = CrossPromotionTable::dicTable;
  if (table.empty()) {
    c.name = "Skyglide";
    return c;
  }
  auto it = table.begin();
  std::advance(it, nextCreative_++ % static_cast<int>(table.size()));
  const CrossPromotionTable& row = it->second;
  c.tid = row.TID;
  c.name = row.Name_String_TID;  // the games' own names are not translated
  c.icon = row.Promotion_Icon;
  const std::string* shots[] = {&row.Promotion_ScreenShot_1, &row.Promotion_ScreenShot_2, &row.Promotion_ScreenShot_3,
                                &row.Promotion_ScreenShot_4, &row.Promotion_ScreenShot_5, &row.Promotion_ScreenShot_6};
  // The panel plays the ads' portrait cut of the screenshots ("UI/HouseAds/<file>"),
  // named as the table names the promotion's ones.
  for (int i = 0; i < 6; ++i) {
    // Keeps only the part after the last slash: "A/B/shot1" becomes "UI/HouseAds/shot1". A path
    // without a slash is used whole.
    const std::string& path = *shots[i];
    size_t slash = path.find_last_of('/');
    c.shots[i] = "UI/HouseAds/" + (slash == std::string::npos ? path : path.substr(slash + 1));
  }
  c.storeUrl = Application::platform() == RuntimePlatform::IPhonePlayer ? row.IOS_GameURL : row.AOS_GameURL;
  return c;
}

void HouseAdPresenter::PresentFullScreen(const ads::FullScreenAd& ad, std::function<void(ads::ScreenEvent)> report) {
  if (GameObject* old = panel_.get()) {
    // One full-screen ad at a time: the one before is closed.
    if (HouseAdPanel* p = old->GetComponent<HouseAdPanel>()) p->PressCloseAnyway();
  }
  GameObject* go = MakeCopy(ad.format == ads::AdFormat::Rewarded ? kVideoPath : kInterstitialPath, transform());
  HouseAdPanel* panel = go ? go->GetComponent<HouseAdPanel>() : nullptr;
  if (!panel) {
    // Nothing to draw with: the ad cannot play, and closes at once without a reward.
    if (go) Destroy(go);
    // The caller still gets a matched Opened and Closed, with no Completed between them.
    report(ads::ScreenEvent::Opened);
    report(ads::ScreenEvent::Closed);
    return;
  }
  // Set before Play, which reports Opened and runs a first Update at once: a close during that
  // call must find the panel and the mute in place to undo them.
  panel_ = go;
  SetMusicHeld(true);
  panel->Play(ad, NextCreative(), std::move(report), this);
}

void HouseAdPresenter::PanelClosed() {
  panel_.Reset();
  SetMusicHeld(false);
}

HouseAdPanel* HouseAdPresenter::CurrentPanel() const {
  GameObject* go = panel_.get();
  return go ? go->GetComponent<HouseAdPanel>() : nullptr;
}

void HouseAdPresenter::SetBannerVisible(bool visible, ads::AdSize, ads::AdPosition) {
  // The strip is made on the first show and afterwards only switched on and off, so it keeps its
  // first promotion. The requested size and position are not used.
  if (visible && !banner_) {
    if (GameObject* go = MakeCopy(kBannerPath, transform())) {
      banner_ = go;
      if (HouseAdBanner* b = go->GetComponent<HouseAdBanner>()) b->Fill(NextCreative());
    }
  }
  if (GameObject* b = banner_.get()) b->SetActive(visible);
}

// The music's source is muted rather than stopped, so it comes back where it was.
void HouseAdPresenter::SetMusicHeld(bool held) {
  if (held == musicHeld_) return;
  musicHeld_ = held;
  SoundController* sound = SoundController::Instance();
  AudioSource* bgm = sound ? sound->bgmAudioSource.get() : nullptr;
  if (!bgm) return;
  // Releasing the hold must not override the player's setting: with enableBGM off, the source
  // stays muted.
  bgm->SetMute(held || !sound->enableBGM);
}

// ---- full-screen panel --------------------------------------------------------------------

void HouseAdPanel::ReadFields(FieldReader& r) {
  r.Field("rewarded", rewarded);
  r.Field("countdown", countdown);
  r.Field("closeButton", closeButton);
  r.Field("shotA", shotA);
  r.Field("shotB", shotB);
  r.Field("progress", progress);
  r.Field("icon", icon);
  r.Field("gameName", gameName);
  r.Field("installButton", installButton);
  r.Field("earned", earned);
  r.Field("confirm", confirm);
  r.Field("keepButton", keepButton);
  r.Field("closeAnywayButton", closeAnywayButton);
}

// The callback is stored before anything is reported, because Update does nothing without it. A
// rewarded panel shows its close button from the start, while an interstitial with a delay hides
// it until Update finds the delay over. The closing Update call fills in the countdown and the
// shots without waiting for the next frame.
void HouseAdPanel::Play(const ads::FullScreenAd& ad, const HouseCreative& creative,
                        std::function<void(ads::ScreenEvent)> report, HouseAdPresenter* owner) {
  ad_ = ad;
  creative_ = creative;
  report_ = std::move(report);
  owner_ = owner;
  if (Image* i = icon.get(); i && !creative.icon.empty()) i->SetSprite(creative.icon);
  if (Text* t = gameName.get()) t->SetText(creative.name);
  if (Button* b = closeButton.get()) closeSub_ = b->onClick.Add(this, [this] { PressClose(); });
  if (Button* b = keepButton.get()) keepSub_ = b->onClick.Add(this, [this] { PressKeepWatching(); });
  if (Button* b = closeAnywayButton.get()) anywaySub_ = b->onClick.Add(this, [this] { PressCloseAnyway(); });
  if (Button* b = installButton.get()) installSub_ = b->onClick.Add(this, [this] { PressInstall(); });
  if (GameObject* c = confirm.get()) c->SetActive(false);
  if (GameObject* e = earned.get()) e->SetActive(false);
  if (GameObject* c = closeButton ? closeButton->gameObject() : nullptr) c->SetActive(rewarded || ad.closeDelaySeconds <= 0);
  ShowShot(0, shotA.get());
  if (SoundController* s = SoundController::Instance()) s->PlayOneShot("gamestart");
  report_(ads::ScreenEvent::Opened);
  Update();
}

// The index grows for as long as the ad runs and wraps over the six shots, so shot 6 is shot 0
// again.
void HouseAdPanel::ShowShot(int index, Image* image) {
  if (!image) return;
  const std::string& path = creative_.shots[index % 6];
  if (!path.empty() && image->sprite() != path) image->SetSprite(path);
}

bool HouseAdPanel::confirming() const { return confirm && confirm->activeSelf(); }
bool HouseAdPanel::closeVisible() const { return closeButton && closeButton->gameObject()->activeSelf(); }

// Real time: the game is often paused (time scale 0) while an ad plays.
void HouseAdPanel::Update() {
  // Nothing runs before Play has set the callback or after Close has taken it.
  if (closed_ || !report_) return;
  if (!started_) {
    started_ = true;
    if (rewarded) report_(ads::ScreenEvent::Started);
  }
  // While the confirm message is open the time stands still, and with it the shots, the progress
  // and the countdown.
  if (!paused_) elapsed_ += Time::unscaledDeltaTime();
  // For an interstitial this is only the progress bar's length, at least 6 seconds: with a close
  // delay of 3, the button appears when the bar is half full.
  float length = static_cast<float>(rewarded ? ad_.durationSeconds : std::max(ad_.closeDelaySeconds, 6.0));

  // The promotion: each shot drifts and grows a little, then fades into the next.
  int shot = static_cast<int>(elapsed_ / kShotSeconds);
  float inShot = elapsed_ - shot * kShotSeconds;
  // At the change the front image takes the shot that has just faded in over it, and the back one
  // loads the next while its alpha returns to 0.
  if (shot != shownShot_) {
    shownShot_ = shot;
    ShowShot(shot, shotA.get());
    ShowShot(shot + 1, shotB.get());
  }
  // Zero for the first 1.8 seconds of a shot, then rising to 1 at 2.4; at 2.1 it is 0.5.
  float fade = std::clamp((inShot - (kShotSeconds - kFadeSeconds)) / kFadeSeconds, 0.0f, 1.0f);
  if (Image* a = shotA.get()) {
    float grow = 1.0f + 0.06f * inShot / kShotSeconds;
    a->transform()->SetLocalScale({grow, grow, 1});
    a->color.a = 1;
  }
  if (Image* b = shotB.get()) b->color.a = fade;

  if (Image* p = progress.get()) p->fillAmount = length > 0 ? std::clamp(elapsed_ / length, 0.0f, 1.0f) : 1.0f;

  // Rounded up, so 0 appears only when the time is really over: 29.2 seconds into a 30 second
  // video still shows 1. The clamp keeps it at 0 during the end card.
  int left = static_cast<int>(std::ceil(std::max(0.0f, (rewarded ? length : static_cast<float>(ad_.closeDelaySeconds)) - elapsed_)));
  if (rewarded) {
    // completed_ lets the reward be reported only once, though this condition stays true through
    // the end card.
    if (!completed_ && elapsed_ >= length) {
      completed_ = true;
      if (GameObject* c = confirm.get()) c->SetActive(false);
      paused_ = false;
      if (GameObject* e = earned.get()) e->SetActive(true);
      if (SoundController* s = SoundController::Instance()) s->PlayOneShot("character_unlock");
      report_(ads::ScreenEvent::Completed);
    }
    // The end card closes by itself, as the network's videos do.
    if (completed_ && !confirming() && elapsed_ >= length + static_cast<float>(ad_.endCardSeconds)) {
      Close();
      return;
    }
    // Written when the shown second or the message changes, not in every frame.
    if (Text* t = countdown.get(); t && (left != shownLeft_ || completed_ != shownDone_)) {
      shownLeft_ = left;
      shownDone_ = completed_;
      t->SetText(completed_ ? GameLanguage::GetText("Ad_RewardEarned") : GameLanguage::GetTextFormat("Ad_RewardIn", left));
    }
  } else {
    // An interstitial never closes by itself; it only uncovers the button and waits for the
    // player.
    bool canClose = elapsed_ >= ad_.closeDelaySeconds;
    if (GameObject* c = closeButton ? closeButton->gameObject() : nullptr; c && canClose && !c->activeSelf())
      c->SetActive(true);
    if (Text* t = countdown.get(); t && (left != shownLeft_ || canClose != shownDone_)) {
      shownLeft_ = left;
      shownDone_ = canClose;
      t->SetText(canClose ? GameLanguage::GetText("Ad_Label") : GameLanguage::GetTextFormat("Ad_CloseIn", left));
    }
  }
}

void HouseAdPanel::PressClose() {
  if (closed_) return;
  if (!rewarded) {
    // The method can be called without the button, so the delay is enforced here as well.
    if (closeVisible()) Close();
    return;
  }
  if (completed_) {
    Close();
    return;
  }
  // Before the end: say that closing gives nothing, and let the player choose.
  paused_ = true;
  // A panel without a confirm message closes at once, without Completed.
  if (GameObject* c = confirm.get()) c->SetActive(true);
  else Close();
}

void HouseAdPanel::PressKeepWatching() {
  paused_ = false;
  if (GameObject* c = confirm.get()) c->SetActive(false);
}

// Closes whatever the ad's state; the presenter also uses it to clear the way for a new ad.
void HouseAdPanel::PressCloseAnyway() { Close(); }

void HouseAdPanel::PressInstall() {
  // The closed_ check also protects the call below, since Close empties report_. The ad stays open
  // and keeps its place after the store link is opened.
  if (closed_ || creative_.storeUrl.empty()) return;
  report_(ads::ScreenEvent::LeftApplication);
  Application::OpenURL(creative_.storeUrl);
}

// The order matters because the callback may ask for another ad straight away. closed_ makes a
// second call harmless, the callback is moved to a local so it can run only once, and the
// presenter has already dropped this panel and released the music when Closed is reported last.
void HouseAdPanel::Close() {
  if (closed_) return;
  closed_ = true;
  auto report = std::move(report_);
  report_ = nullptr;
  if (HouseAdPresenter* o = owner_.get()) o->PanelClosed();
  Destroy(gameObject());
  if (report) report(ads::ScreenEvent::Closed);
}

// ---- banner -------------------------------------------------------------------------------

void HouseAdBanner::ReadFields(FieldReader& r) {
  r.Field("icon", icon);
  r.Field("gameName", gameName);
  r.Field("button", button);
}

void HouseAdBanner::Awake() {
  // The link is read at the press, so this may be wired before Fill has set it; until then a press
  // does nothing.
  if (Button* b = button.get()) sub_ = b->onClick.Add(this, [this] {
    if (!url_.empty()) Application::OpenURL(url_);
  });
}

void HouseAdBanner::Fill(const HouseCreative& creative) {
  url_ = creative.storeUrl;
  // Without an icon in the promotion, the image keeps the sprite it already has.
  if (Image* i = icon.get(); i && !creative.icon.empty()) i->SetSprite(creative.icon);
  if (Text* t = gameName.get()) t->SetText(creative.name);
}

}  // namespace sg
