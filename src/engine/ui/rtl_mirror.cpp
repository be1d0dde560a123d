/*
 * Keeps the designed horizontal placement and label alignment of the direct children and rewrites
 * them when the language's direction changes. Awake takes the snapshot, and Apply does nothing
 * until it exists. Both directions are computed from the snapshot, not from the current values, so
 * repeated switches do not drift; children added after Awake are left alone.
 */
#include "engine/ui/rtl_mirror.h"

#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace sg {

SG_REGISTER_COMPONENT(RtlMirror);

namespace {
TextAnchor Swapped(TextAnchor a) {
  // The enum runs in rows of three, so the remainder is the column: MiddleLeft (3) has column 0
  // and becomes 5, MiddleRight.
  int i = static_cast<int>(a), col = i % 3;
  if (col == 1) return a;
  return static_cast<TextAnchor>(i - col + (2 - col));
}
}  // namespace

void RtlMirror::Awake() {
  saved_.clear();
  for (Transform* child : transform()->children()) {
    auto* rt = dynamic_cast<RectTransform*>(child);
    if (!rt) continue;
    Saved s;
    s.rect = rt;
    s.text = child->gameObject()->GetComponent<Text>();
    s.anchorMin = rt->anchorMin;
    s.anchorMax = rt->anchorMax;
    s.pivot = rt->pivot;
    s.position = rt->anchoredPosition;
    if (Text* t = s.text.get()) s.alignment = static_cast<int>(t->alignment());
    saved_.push_back(s);
  }
  recorded_ = true;
}

void RtlMirror::Apply() {
  if (!recorded_) return;
  unsigned version = TextSettings::languageVersion();
  if (version == languageVersion_) return;
  languageVersion_ = version;
  bool mirror = IsRightToLeft(TextSettings::language());
  if (mirror == mirrored_) return;
  mirrored_ = mirror;
  for (Saved& s : saved_) {
    RectTransform* rt = s.rect.get();
    if (!rt) continue;
    if (mirror) {
      // The ends trade places so min stays below max: a span of 0 to 0.25 becomes 0.75 to 1.
      rt->anchorMin.x = 1 - s.anchorMax.x;
      rt->anchorMax.x = 1 - s.anchorMin.x;
      rt->pivot.x = 1 - s.pivot.x;
      rt->anchoredPosition.x = -s.position.x;
    } else {
      rt->anchorMin.x = s.anchorMin.x;
      rt->anchorMax.x = s.anchorMax.x;
      rt->pivot.x = s.pivot.x;
      rt->anchoredPosition.x = s.position.x;
    }
    if (Text* t = s.text.get()) {
      auto designed = static_cast<TextAnchor>(s.alignment);
      t->SetAlignment(mirror ? Swapped(designed) : designed);
    }
  }
}

}  // namespace sg
