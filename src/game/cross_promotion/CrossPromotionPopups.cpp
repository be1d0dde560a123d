// The link badge's two popups: the game with its screenshots, and the reward.
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/cross_promotion/CrossPromotion.h"
#include "game/data/DataTables.h"
#include "game/ui/GamePopup.h"
#include "game/ui/RunPresenters.h"
#include "game/util/Extension.h"
#include "game/util/Finder.h"
#include "game/world/GameObjectManager.h"

namespace sg {

SG_REGISTER_COMPONENT(CrossPromotionPresenter);
SG_REGISTER_COMPONENT(CrossPromotionSuccessPresenter);

namespace {

// Makes a popup from its prefab path and names it after the last part of that path:
// "UI/QuorinGameLinkPopup" becomes "QuorinGameLinkPopup". VisibleQuorinGame searches by that name,
// so a changed name would hide the popup from its search. A path without a slash keeps its whole
// text, since npos + 1 wraps to 0. A missing parent is no failure, but a missing pool or object
// gives null, which callers must allow for.
GameObject* CreateNamedUnderCanvas(const char* path) {
  GameObject* parent = Finder::Find(GamePopup::kParentPath);
  GameObjectManager* pool = GameObjectManager::Instance();
  GameObject* go = pool ? pool->CreateGameObject(path, parent ? parent->transform() : nullptr, false) : nullptr;
  if (!go) return nullptr;
  std::string_view p(path);
  go->SetName(std::string(p.substr(p.find_last_of('/') + 1)));
  go->transform()->SetLocalScale(Vector3::one());
  go->SetActive(true);
  return go;
}

// A path of the popup, directly under it or under its "Panel" (where our design keeps everything).
GameObject* Child(GameObject* root, std::string_view path) {
  // Null comes back for a null root as well as for a path found in neither place, so calls can be
  // chained and only the last result tested.
  if (!root) return nullptr;
  Transform* t = root->transform()->Find(path);
  if (!t) {
    if (Transform* panel = root->transform()->Find("Panel")) t = panel->Find(path);
  }
  return t ? t->gameObject() : nullptr;
}

}  // namespace

GameObject* CrossPromotionPresenter::Open() { return CreateNamedUnderCanvas(kPath); }

void CrossPromotionPresenter::ReadFields(FieldReader& r) {
  r.Field("PlayNow_Aos", PlayNow_Aos);
  r.Field("PlayNow_Ios", PlayNow_Ios);
  r.Field("Close", Close);
  r.Field("Body", Body);
  r.Field("RewardText", RewardText);
}
// The cast is unchecked, so other must be a CrossPromotionPresenter. The fields are the same five
// that ReadFields reads; one added there but not here would keep its default in the copy.
void CrossPromotionPresenter::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const CrossPromotionPresenter&>(other);
  PlayNow_Aos = o.PlayNow_Aos, PlayNow_Ios = o.PlayNow_Ios, Close = o.Close, Body = o.Body, RewardText = o.RewardText;
}

// Start fills the popup in stages: buttons, reward line, layout for the row's type, then
// screenshots. Each stage tolerates missing parts, and an early return leaves the earlier stages
// in place.
void CrossPromotionPresenter::Start() {
  CrossPromotionController* c = CrossPromotionController::Instance();
  const CrossPromotionTable* row = c ? c->GetCurrentPromotion() : nullptr;
  if (c && !row) row = c->GetRandomPromotionInfo();
  if (Button* ios = PlayNow_Ios.get()) ios->gameObject()->SetActive(false);
  if (Button* b = PlayNow_Aos.get()) b->onClick.Add(this, [this] { PlayNow(); });
  if (Button* b = Close.get()) b->onClick.Add(this, [this] { Destroy(gameObject()); });

  bool able = c && c->IsCrossPromotionAble();
  int count = c ? c->GetCrossPromotionCnt() : 0;
  // Counts 0 to 2 are the ones RewardFor has an amount for. The controller's starting count of -1,
  // a count of 3 and a reward not yet due all take the other branch.
  if (able && count >= 0 && count <= 2) {
    if (Text* t = RewardText.get()) t->SetText(Extension::ToNumberString(CrossPromotion::RewardFor(row, count)));
  } else {
    // With no amount to show, the button loses its reward pictures and the label moves to height
    // 7.8. Its x and z are kept, and the anchored position gets the same height when the label has
    // a RectTransform.
    if (Text* t = RewardText.get()) t->SetText("");
    for (const char* p : {"Button_OK_And/Image", "Button_OK_And/StarIcon"})
      if (GameObject* g = Child(gameObject(), p)) g->SetActive(false);
    if (GameObject* label = Child(gameObject(), "Button_OK_And/Text")) {
      Vector3 lp = label->transform()->localPosition();
      label->transform()->SetLocalPosition(Vector3{lp.x, 7.8f, lp.z});
      if (auto* rt = dynamic_cast<RectTransform*>(label->transform())) rt->anchoredPosition.y = 7.8f;
    }
  }
  // The buttons are wired above this return, so the popup can still be closed when there is no row
  // to show.
  if (!row) return;

  // Type 1 selects the horizontal layout and its slot prefab; every other number selects the
  // vertical ones.
  bool horizontal = row->Promotion_Type == 1;
  GameObject* body = Child(gameObject(), horizontal ? "Horizontal_CP" : "Vertical_CP");
  if (GameObject* other = Child(gameObject(), horizontal ? "Vertical_CP" : "Horizontal_CP")) other->SetActive(false);
  // The reference read from the prefab is replaced by the layout actually chosen, or by null when
  // that layout is missing.
  Body = body;
  if (!body) return;
  if (Image* icon = Finder::Find<Image>(body, "panel/icon_bg/Icon")) icon->SetSprite(row->Promotion_Icon);
  if (Text* title = Finder::Find<Text>(body, "panel/Text_Title")) title->SetText(row->Name_String_TID);
  body->SetActive(true);

  GameObject* content = Child(body, "panel/scroll view/viewport/Content");
  std::string error;
  auto slot = Resources::Load<Prefab>(horizontal ? "UI/CP_Slot_Horizontal" : "UI/CP_Slot_Vertical", &error);
  // The icon and title are already on show here, so a missing slot prefab or content object costs
  // only the screenshots.
  if (!content || !slot) {
    Log::Warning("cross promotion: no screenshot slots (" + error + ")");
    return;
  }
  const std::string* shots[] = {&row->Promotion_ScreenShot_1, &row->Promotion_ScreenShot_2, &row->Promotion_ScreenShot_3,
                                &row->Promotion_ScreenShot_4, &row->Promotion_ScreenShot_5};
  float x = 0, spacing = 24;
  for (const std::string* shot : shots) {
    GameObject* s = Instantiate(slot, content->transform());
    if (!s) continue;
    s->transform()->SetLocalScale(Vector3::one());
    if (Image* img = s->GetComponent<Image>()) img->SetSprite(*shot);
    // Slots side by side, left to right: the content is as wide as its slots.
    if (auto* rt = dynamic_cast<RectTransform*>(s->transform())) {
      // Anchors and pivot sit at the left middle, so x is the distance from the content's left
      // edge to the slot's. With slots 300 wide they land at 0, 324, 648, 972 and 1296.
      rt->anchorMin = rt->anchorMax = Vector2{0, 0.5f};
      rt->pivot = Vector2{0, 0.5f};
      rt->anchoredPosition = Vector2{x, 0};
      x += rt->sizeDelta.x + spacing;
    }
  }
  // The last slot's trailing gap is taken off: five slots of 300 leave x at 1620 and the content
  // 1596 wide. If no slot was placed, the maximum turns -24 into 0.
  if (auto* crt = dynamic_cast<RectTransform*>(content->transform())) crt->sizeDelta.x = std::max(0.0f, x - spacing);
}

void CrossPromotionPresenter::PlayNow() {
  CrossPromotionController* c = CrossPromotionController::Instance();
  const CrossPromotionTable* row = c ? c->GetCurrentPromotion() : nullptr;
  if (row) CrossPromotion::OpenStorePage(*row);
  // Counted only when a reward is due: a tap inside the hour (or after three)
  // must not pay the next day's amount.
  if (c && c->IsCrossPromotionAble()) {
    // The reward popup reads the count while it is being made, so this must stay ahead of
    // AddCrossPromotionCnt. In the other order the day's first tap would show the amount for count
    // 1, not count 0.
    CreateNamedUnderCanvas(CrossPromotionSuccessPresenter::kPath);
    c->AddCrossPromotionCnt();
  }
  Destroy(gameObject());
}

// Creates the popup only when asked to show it; hiding one that does not exist does nothing. A
// popup already found is switched on or off without adding another close handler.
void TitlePresenter::VisibleQuorinGame(bool value) {
  GameObject* popup = Finder::Find(std::string(GamePopup::kParentPath) + "/QuorinGameLinkPopup");
  if (!popup && value) {
    popup = CreateNamedUnderCanvas(CrossPromotionPresenter::kPath);
    if (popup)
      if (Transform* close = popup->transform()->Find("Panel/btn_close"))
        if (Button* b = close->gameObject()->GetComponent<Button>()) {
          // The handler holds a Ref and tests it when it runs, because the popup may have been
          // destroyed by then.
          Ref<GameObject> keep = popup;
          b->onClick.Add(popup, [keep] {
            if (GameObject* p = keep.get()) p->SetActive(false);
          });
        }
  }
  if (popup) popup->SetActive(value);
}

void CrossPromotionSuccessPresenter::ReadFields(FieldReader& r) {
  r.Field("Ok", Ok);
  r.Field("RewardText", RewardText);
}
void CrossPromotionSuccessPresenter::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const CrossPromotionSuccessPresenter&>(other);
  Ok = o.Ok, RewardText = o.RewardText;
}

// Nothing is left to do here: the amount has to be read in Awake, before PlayNow raises the count.
void CrossPromotionSuccessPresenter::Start() {}

void CrossPromotionSuccessPresenter::Awake() {
  // Made just before the link popup adds the reward: the count is still the one before it.
  CrossPromotionController* c = CrossPromotionController::Instance();
  int count = c ? c->GetCrossPromotionCnt() : 0;
  if (Text* t = RewardText.get())
    t->SetText(Extension::ToNumberString(CrossPromotion::RewardFor(c ? c->GetCurrentPromotion() : nullptr, count)));
  if (Button* b = Ok.get()) b->onClick.Add(this, [this] { Destroy(gameObject()); });
}

}  // namespace sg
