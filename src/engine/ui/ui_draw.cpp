/*
 * Turns the active canvases into one list of pixel triangles by walking each canvas's objects from
 * parent to child. Each step resolves a box, applies the state of a control, emits the object's
 * own images and text, then narrows the clip for its children. The tint, clip and vertex mode live
 * in the builder and act on whatever is emitted next, so Begin has to come before the vertices of
 * a quad and the walk restores tint and clip on its way out. Later quads lie over earlier ones, so
 * emission order is draw order.
 */
#include "engine/ui/ui_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/app/application.h"
#include "engine/scene/game_object.h"
#include "engine/text/glyph_atlas.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_texture.h"
#include "engine/ui/widgets.h"

namespace sg {

void UiDrawList::Clear() {
  vertices.clear();
  indices.clear();
  batches.clear();
  // Drops the references that kept the previous list's sprites alive; the raw pointers in its
  // batches went with the line above.
  textures.clear();
}

namespace {

// Nested masks that do not overlap can leave x1 below x0; Begin then gives the batch a zero width.
struct Clip {
  bool on = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels, top-left origin
};

struct UiBuilder {
  UiDrawList& out;
  float scale = 1;  // pixels per canvas unit
  float screenH = 0;
  Clip clip;
  // Multiplies every colour below a pressed or disabled control.
  Color tint = Color::white();
  const Component* pressed = nullptr;

  Color Tinted(Color c) const { return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a}; }

  // Flips y: canvas y 0 lands on screenH, the bottom row. A box's top left in pixels therefore
  // comes from its x and its y plus height.
  Vector2 ToPixels(Vector2 canvasPoint) const { return {canvasPoint.x * scale, screenH - canvasPoint.y * scale}; }

  UiVertex::Mode mode = UiVertex::Plain;  // of the vertices that follow

  // Quads go into the last batch while it has their clip and its sprite and glyph page are
  // theirs or still unset; only a change of clip, sprite or page starts a batch.
  void Begin(UiVertex::Mode m, const UiTexture* tex, int page) {
    mode = m;
    UiBatch key;
    key.texture = tex;
    key.glyphPage = page;
    key.clip = clip.on;
    if (clip.on) {
      // Rounded outwards so partly covered pixels stay inside: 10.4 to 20.2 becomes start 10,
      // width 11.
      key.clipX = static_cast<int>(std::floor(clip.x0));
      key.clipY = static_cast<int>(std::floor(clip.y0));
      key.clipW = std::max(0, static_cast<int>(std::ceil(clip.x1)) - key.clipX);
      key.clipH = std::max(0, static_cast<int>(std::ceil(clip.y1)) - key.clipY);
    }
    // Only the last batch is tried, as joining an earlier one would change the draw order. An
    // image followed by a glyph on page 0 under the same clip shares one batch: the image set the
    // texture, the glyph fills in the page. Plain quads ask for neither and fit any batch with
    // their clip.
    if (!out.batches.empty()) {
      UiBatch& b = out.batches.back();
      if (b.clip == key.clip &&
          (!b.clip || (b.clipX == key.clipX && b.clipY == key.clipY && b.clipW == key.clipW && b.clipH == key.clipH)) &&
          (!tex || !b.texture || b.texture == tex) && (page < 0 || b.glyphPage < 0 || b.glyphPage == page)) {
        if (tex) b.texture = tex;
        if (page >= 0) b.glyphPage = page;
        return;
      }
    }
    key.firstIndex = static_cast<uint32_t>(out.indices.size());
    out.batches.push_back(key);
  }

  uint32_t Vertex(Vector2 px, Vector2 uv, Color c) {
    Color32 k = Color32::From(Tinted(c));
    out.vertices.push_back({px.x, px.y, uv.x, uv.y, k.r, k.g, k.b, k.a, mode});
    return static_cast<uint32_t>(out.vertices.size() - 1);
  }
  // Adds to the newest batch, so its indices stay one contiguous run from firstIndex.
  void Tri(uint32_t a, uint32_t b, uint32_t c) {
    out.indices.insert(out.indices.end(), {a, b, c});
    out.batches.back().indexCount += 3;
  }
  // Pixel quad with top-left uv (u0,v0) to bottom-right (u1,v1).
  void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c) {
    // Drops only quads wholly outside the clip. One that straddles the edge is emitted whole, and
    // the batch's clip box has to cut it.
    if (clip.on && (x1 <= clip.x0 || x0 >= clip.x1 || y1 <= clip.y0 || y0 >= clip.y1)) return;
    uint32_t a = Vertex({x0, y0}, {u0, v0}, c), b = Vertex({x1, y0}, {u1, v0}, c), d = Vertex({x1, y1}, {u1, v1}, c),
             e = Vertex({x0, y1}, {u0, v1}, c);
    Tri(a, b, d);
    Tri(a, d, e);
  }

  void DrawImage(Image* img, const Rect& box) {
    if (img->awaitingSprite()) return;
    const UiTexture* tex = img->texture().get();
    // The batch stores a bare pointer, so the list holds a shared reference for as long as it may
    // be drawn.
    if (tex) out.textures.push_back(img->texture());
    Begin(tex ? UiVertex::Sprite : UiVertex::Plain, tex, -1);
    Rect uv = img->uvRect();
    // Canvas box (y up) and uv (bottom-left origin) to fill in place.
    float fill = Mathf::Clamp01(img->fillAmount);
    Rect b = box, t = uv;
    // A linear fill cuts the box and the uv by the same fraction, so the sprite is uncovered
    // rather than squeezed. With width 200 and fill 0.25 the quad is 50 wide; origin 1 moves it
    // right by 150 to keep the far edge in place.
    if (img->type == EImageType::Filled && img->fillMethod != EFillMethod::Radial360) {
      if (img->fillMethod == EFillMethod::Horizontal) {
        float w = b.width * fill, tw = t.width * fill;
        if (img->fillOrigin == 1) {
          b.x += b.width - w;
          t.x += t.width - tw;
        }
        b.width = w;
        t.width = tw;
      } else {
        float h = b.height * fill, th = t.height * fill;
        if (img->fillOrigin == 1) {
          b.y += b.height - h;
          t.y += t.height - th;
        }
        b.height = h;
        t.height = th;
      }
    }
    // Covers the radial fill too, which would otherwise emit a fan of no area. The fill amount has
    // no effect on other image types.
    if (fill <= 0 && img->type == EImageType::Filled) return;
    if (img->type == EImageType::Sliced && tex) {
      DrawSliced(img, *tex, box, uv);
      return;
    }
    // A full radial fill drops through to the single quad below, which covers the same box.
    if (img->type == EImageType::Filled && img->fillMethod == EFillMethod::Radial360 && fill < 1) {
      DrawRadial(img, box, uv, fill);
      return;
    }
    Vector2 p0 = ToPixels({b.x, b.y + b.height}), p1 = ToPixels({b.x + b.width, b.y});
    // The uv rectangle counts v from the bottom while vertices count it from the top, hence 1
    // minus each end, with the upper end first.
    Quad(p0.x, p0.y, p1.x, p1.y, t.x, 1 - (t.y + t.height), t.x + t.width, 1 - t.y, img->color);
  }

  // Nine quads: corners at their size, edges stretched one way, the middle both.
  void DrawSliced(Image* img, const UiTexture& tex, const Rect& box, const Rect& uv) {
    const Vector4 px = img->border;  // left, bottom, right, top in sprite pixels
    float tw = static_cast<float>(std::max(1, tex.width)), th = static_cast<float>(std::max(1, tex.height));
    float k = img->borderScale;
    // Canvas sizes of the borders, all shrunk by one factor where the box is smaller than
    // two borders, so round corners stay round.
    float l = px.x * k, b = px.y * k, r = px.z * k, t = px.w * k;
    // With borders of 20 and 20 in a box 30 wide, f is 0.75 and each corner becomes 15. The factor
    // applies to all four sides, and the smaller of the two axes' factors wins.
    float f = 1;
    if (l + r > box.width) f = std::min(f, box.width / (l + r));
    if (b + t > box.height) f = std::min(f, box.height / (b + t));
    l *= f;
    r *= f;
    b *= f;
    t *= f;
    const float xs[4] = {box.x, box.x + l, box.x + box.width - r, box.x + box.width};
    const float ys[4] = {box.y, box.y + b, box.y + box.height - t, box.y + box.height};
    // The uv cuts use the unshrunk border pixels, so a shrunk corner still shows its whole piece
    // of the sprite.
    const float us[4] = {uv.x, uv.x + px.x / tw, uv.x + uv.width - px.z / tw, uv.x + uv.width};
    const float vs[4] = {uv.y, uv.y + px.y / th, uv.y + uv.height - px.w / th, uv.y + uv.height};
    for (int iy = 0; iy < 3; ++iy)
      for (int ix = 0; ix < 3; ++ix) {
        // A side without a border, or a middle squeezed to nothing, yields an empty strip that
        // needs no quad.
        if (xs[ix + 1] <= xs[ix] || ys[iy + 1] <= ys[iy]) continue;
        Vector2 p0 = ToPixels({xs[ix], ys[iy + 1]}), p1 = ToPixels({xs[ix + 1], ys[iy]});
        Quad(p0.x, p0.y, p1.x, p1.y, us[ix], 1 - vs[iy + 1], us[ix + 1], 1 - vs[iy], img->color);
      }
  }

  // A fan from the centre, sweeping from the origin edge.
  void DrawRadial(Image* img, const Rect& box, const Rect& uv, float fill) {
    static constexpr float kStartDeg[] = {270, 0, 90, 180};  // bottom, right, top, left
    // Angles run counterclockwise from the right with y up, so 270 degrees is the bottom and a
    // clockwise fill counts down. The clamp keeps an out-of-range origin inside the table.
    float start = kStartDeg[std::clamp(img->fillOrigin, 0, 3)] * Mathf::Deg2Rad;
    float dir = img->fillClockwise ? -1.0f : 1.0f;
    float sweep = fill * 2 * Mathf::PI;
    Vector2 c = box.center();
    float hw = box.width * 0.5f, hh = box.height * 0.5f;
    // Follows a ray from the centre to the nearer of the vertical and horizontal sides. For half
    // sizes 50 and 20 at 45 degrees the distances are about 70.7 and 28.3, so it stops at the top
    // side, 20 right and 20 up. The tiny threshold avoids dividing by zero on rays parallel to a
    // side.
    auto edgePoint = [&](float ang) {
      float dx = std::cos(ang), dy = std::sin(ang);
      float k = 1e9f;
      if (std::abs(dx) > 1e-6f) k = std::min(k, hw / std::abs(dx));
      if (std::abs(dy) > 1e-6f) k = std::min(k, hh / std::abs(dy));
      return Vector2{c.x + dx * k, c.y + dy * k};
    };
    auto uvOf = [&](Vector2 p) {
      float fx = (p.x - box.x) / box.width, fy = (p.y - box.y) / box.height;
      return Vector2{uv.x + fx * uv.width, 1 - (uv.y + fy * uv.height)};
    };
    // A whole turn would take 64 steps, so a quarter fill takes 16; small fills still get 2.
    const int steps = std::max(2, static_cast<int>(std::ceil(fill * 64)));
    uint32_t center = Vertex(ToPixels(c), uvOf(c), img->color);
    uint32_t prev = 0;
    for (int i = 0; i <= steps; ++i) {
      float ang = start + dir * sweep * static_cast<float>(i) / steps;
      Vector2 p = edgePoint(ang);
      uint32_t v = Vertex(ToPixels(p), uvOf(p), img->color);
      // The first point only opens the fan; each later one closes a triangle with the centre and
      // its predecessor. These bypass Quad, so clipping is left entirely to the batch.
      if (i > 0) Tri(center, prev, v);
      prev = v;
    }
  }

  void DrawText(Text* text, const Rect& localRect, const UiAffine& toCanvas) {
    const TextLayout& layout = text->Layout({localRect.width, localRect.height});
    if (layout.glyphs.empty()) return;
    // A label under a scale other than its own (a tween, a press) would need new glyph bitmaps at
    // most steps of the animation: it draws its unscaled size's bitmaps, stretched, instead.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(layout.fontSize * scale * toCanvas.scale.y)));
    // For font size 40 at 2 pixels per unit the rest size is 80. Under a scale of 0.94 the wanted
    // size is 75, so the 80 bitmaps are drawn with a stretch of 75.2 / 80 = 0.94. A scale too
    // slight to change the rounded size counts as unstretched.
    const int restSize = std::max(1, static_cast<int>(std::lround(layout.fontSize * scale)));
    const bool stretched = pixelSize != restSize;
    const float stretch = stretched ? layout.fontSize * scale * toCanvas.scale.y / static_cast<float>(restSize) : 1.0f;
    if (stretch <= 0) return;
    GlyphAtlas& atlas = GlyphAtlas::Get();
    Color base = text->color();
    float top = localRect.y + localRect.height;
    constexpr float inv = 1.0f / GlyphAtlas::kPageSize;
    for (const ShapedGlyph& g : layout.glyphs) {
      if (g.glyph == 0) continue;
      const AtlasGlyph& a = atlas.Find(g.font, g.glyph, stretched ? restSize : pixelSize);
      if (a.page < 0) continue;
      // Glyph positions count down from the top of the box, so y is subtracted before the scale is
      // applied.
      Vector2 origin = ToPixels(toCanvas.Apply(Vector2{localRect.x + g.x, top - g.y}));
      // A glyph coloured by a tag keeps its own red, green and blue but takes the label's alpha,
      // so fading the label fades all of its text.
      Color c = g.tagged ? Color{g.color.r, g.color.g, g.color.b, g.color.a * base.a} : base;
      // Called for each glyph because the atlas page can change within a label; on the same page
      // it just continues the batch.
      Begin(UiVertex::Glyph, nullptr, a.page);
      const float u0 = a.x * inv, v0 = a.y * inv, u1 = (a.x + a.w) * inv, v1 = (a.y + a.h) * inv;
      if (!stretched) {
        // Unstretched glyphs sit on whole pixels, as rasterised.
        float x0 = std::round(origin.x) + static_cast<float>(a.left), y0 = std::round(origin.y) - static_cast<float>(a.top);
        Quad(x0, y0, x0 + a.w, y0 + a.h, u0, v0, u1, v1, c);
      } else {
        float x0 = origin.x + a.left * stretch, y0 = origin.y - a.top * stretch;
        Quad(x0, y0, x0 + a.w * stretch, y0 + a.h * stretch, u0, v0, u1, v1, c);
      }
    }
  }

  // Pressed controls shrink a little about their centre and darken; disabled ones fade.
  static constexpr float kPressedScale = 0.94f, kPressedShade = 0.85f, kDisabledAlpha = 0.45f;

  // A backdrop that closes its screen when pressed stays as it is.
  bool CoversScreen(const Rect& box) const {
    // Means at least 95% of the screen's width and 80% of its height.
    return box.width * scale >= 0.95f * static_cast<float>(out.screenWidth) && box.height * scale >= 0.8f * screenH;
  }

  // The first Button or Toggle found decides, and even an inactive one ends the search. Tint and
  // mapping are changed in place, so the object's own graphics and everything below it take on the
  // state.
  void ControlState(GameObject* go, const Rect& box, UiAffine& toCanvas) {
    for (auto& c : go->components()) {
      bool interactable;
      if (auto* b = dynamic_cast<Button*>(c.get()))
        interactable = b->interactable;
      else if (auto* t = dynamic_cast<Toggle*>(c.get()))
        interactable = t->interactable;
      else
        continue;
      if (!c->isActiveAndEnabled()) return;
      if (!interactable) {
        tint.a *= kDisabledAlpha;
      } else if (c.get() == pressed && !CoversScreen(box)) {
        tint = {tint.r * kPressedShade, tint.g * kPressedShade, tint.b * kPressedShade, tint.a};
        Vector2 m = box.center();
        toCanvas.scale = toCanvas.scale * kPressedScale;
        // Scaling about the centre m maps p to p * k + m * (1 - k), which leaves m where it was:
        // for 100, 94 + 6 = 100.
        toCanvas.offset = toCanvas.offset * kPressedScale + m * (1 - kPressedScale);
      }
      return;
    }
  }

  // The mapping is taken by value, so a pressed control's shrink reaches its descendants but not
  // its siblings.
  void Walk(RectTransform* rt, const Rect& localRect, UiAffine toCanvas) {
    GameObject* go = rt->gameObject();
    Color savedTint = tint;
    ControlState(go, toCanvas.Apply(localRect), toCanvas);
    // Computed again because ControlState may have shrunk the mapping.
    Rect box = toCanvas.Apply(localRect);
    for (auto& c : go->components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (auto* img = dynamic_cast<Image*>(c.get()))
        DrawImage(img, box);
      else if (auto* t = dynamic_cast<Text*>(c.get()))
        DrawText(t, localRect, toCanvas);
    }
    // The mask is applied after the object's own graphics are drawn, so it cuts the children only.
    // Inside another mask the result is the overlap of both.
    Clip saved = clip;
    if (auto* m = go->GetComponent<RectMask2D>(); m && m->isActiveAndEnabled()) {
      Vector2 p0 = ToPixels({box.x, box.y + box.height}), p1 = ToPixels({box.x + box.width, box.y});
      if (clip.on) {
        clip.x0 = std::max(clip.x0, p0.x);
        clip.y0 = std::max(clip.y0, p0.y);
        clip.x1 = std::min(clip.x1, p1.x);
        clip.y1 = std::min(clip.y1, p1.y);
      } else {
        clip = {true, p0.x, p0.y, p1.x, p1.y};
      }
    }
    for (Transform* child : rt->children()) {
      auto* crt = dynamic_cast<RectTransform*>(child);
      // Skipping a child skips its whole subtree.
      if (!crt || !child->gameObject()->activeInHierarchy()) continue;
      Rect cr;
      UiAffine ca;
      // Passes the parent's mapping as already shrunk, so children move with a pressed control.
      crt->Compute(localRect, toCanvas, cr, ca);
      Walk(crt, cr, ca);
    }
    clip = saved;
    tint = savedTint;
  }
};

}  // namespace

void BuildUiDrawList(UiDrawList& out) {
  out.Clear();
  out.screenWidth = Screen::width();
  out.screenHeight = Screen::height();
  // Static so its storage is reused from one build to the next; two builds must not overlap.
  static std::vector<Canvas*> canvases;
  Canvas::ActiveCanvases(canvases);
  for (Canvas* c : canvases) {
    RectTransform* rt = c->rectTransform();
    if (!rt) continue;
    UiBuilder b{out, c->scaleFactor(), static_cast<float>(out.screenHeight), {}};
    if (EventSystem* es = EventSystem::Current()) b.pressed = es->pressedTarget();
    Rect r;
    UiAffine a;
    // Gives the walk its starting box and mapping; from there each child's is derived from its
    // parent's.
    rt->ComputeFromParents(r, a);
    b.Walk(rt, r, a);
  }
}

}  // namespace sg
