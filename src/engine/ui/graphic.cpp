/*
 * Loads PNG sprites and gives images their texture and texture coordinates. Image::ReadFields
 * passes the prefab's sprite path to SetSprite, which splits off an optional sub-rectangle, loads
 * the file through Resources and works out uv_. If the file is still being streamed, SetSprite
 * leaves the image waiting and is run again by a callback. The sprite name, the waiting flag, the
 * texture and uv_ describe one choice of sprite, so both setters reset all four together.
 */
#include "engine/ui/graphic.h"

// The one stb_image build of the engine (render/texture.cpp) decodes the sprites too.
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/resources/component_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_texture.h"

namespace sg {

std::shared_ptr<UiTexture> UiTexture::LoadFile(const std::string& file, std::string& error) {
  auto bytes = Resources::ReadWholeFile(file, error);
  if (!bytes) return nullptr;
  // Sprites are PNG only: that decoder also reads JPEG.
  static constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The size is tested first, so that memcmp never reads past the end of a shorter file.
  if (bytes->size() < sizeof kPngSignature || std::memcmp(bytes->data(), kPngSignature, sizeof kPngSignature) != 0) {
    error = "not a PNG image (unknown image type)";
    return nullptr;
  }
  int w = 0, h = 0, n = 0;
  // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count, so
  // the copy below uses 4 instead.
  unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                                            static_cast<int>(bytes->size()), &w, &h, &n, 4);
  if (!px) {
    error = std::string("not a PNG image (") + stbi_failure_reason() + ")";
    return nullptr;
  }
  auto t = std::make_shared<UiTexture>();
  t->width = w;
  t->height = h;
  t->rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
  stbi_image_free(px);
  return t;
}

// Null when the object has a plain Transform.
RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

void Graphic::ReadGraphicFields(FieldReader& r) {
  r.Field("color", color);
  r.Field("raycastTarget", raycastTarget);
}

void Image::SetTexture(std::shared_ptr<UiTexture> texture) {
  // Clearing the name and the flag also stops a streamed sprite still on its way from replacing
  // this texture.
  sprite_.clear();
  awaitingSprite_ = false;
  texture_ = std::move(texture);
  uv_ = {0, 0, 1, 1};
}

namespace {
// "x,y,w,h" (anything may follow the fourth number). strtof, not a scanf: the page carries no
// scanf family for this one reader.
bool ReadRect(const char* s, float (&v)[4]) {
  for (int i = 0; i < 4; ++i) {
    // The terminating zero is not a comma, so "10,20,32" fails at the fourth number without
    // reading further.
    if (i > 0 && *s++ != ',') return false;
    char* end = nullptr;
    v[i] = std::strtof(s, &end);
    if (end == s) return false;
    s = end;
  }
  return true;
}
}  // namespace

void Image::SetSprite(const std::string& path) {
  sprite_ = path;
  awaitingSprite_ = false;
  texture_.reset();
  uv_ = {0, 0, 1, 1};
  if (path.empty()) return;
  std::string file = path;
  Rect sub{};
  bool hasSub = false;
  if (size_t hash = path.find('#'); hash != std::string::npos) {
    file = path.substr(0, hash);
    float v[4] = {0, 0, 0, 0};
    // A width or height of zero or less counts as a bad rectangle, and the whole texture is used.
    if (ReadRect(path.c_str() + hash + 1, v) && v[2] > 0 && v[3] > 0) {
      sub = {v[0], v[1], v[2], v[3]};
      hasSub = true;
    } else {
      Log::Warning("Image: bad sprite rectangle in '" + path + "' (want path#x,y,w,h); whole texture used");
    }
  }
  std::string error;
  texture_ = Resources::Load<UiTexture>(file, &error);
  // Only a missing file is waited for; any other error falls through to the warning.
  if (!texture_ && error == "not found" && Resources::Streaming()) {
    // In the web page's later package: drawn once it lands, nothing until then.
    awaitingSprite_ = true;
    Ref<Image> self = this;
    Resources::WhenStreamed([self, path] {
      // By now the image may be gone or show something else; only one still waiting for this same
      // path is loaded again.
      if (Image* image = self.get(); image && image->awaitingSprite_ && image->sprite_ == path) image->SetSprite(path);
    });
    return;
  }
  if (!texture_) {
    Log::Warning("Image: sprite '" + file + "' not found (" + error + "); drawn as a plain colour");
    return;
  }
  if (hasSub) {
    float tw = static_cast<float>(texture_->width), th = static_cast<float>(texture_->height);
    // Pixels from the top left become fractions from the bottom left. In a 256 by 128 texture,
    // #64,0,32,16 gives x 0.25, y 1 - 16/128 = 0.875, and width and height 0.125.
    uv_ = {sub.x / tw, 1.0f - (sub.y + sub.height) / th, sub.width / tw, sub.height / th};
  }
}

void Image::ReadFields(FieldReader& r) {
  ReadGraphicFields(r);
  std::string sprite;
  r.Field("sprite", sprite);
  // An absent or empty sprite leaves the current texture alone.
  if (!sprite.empty()) SetSprite(sprite);
  r.Field("imageType", type,
          {{"Simple", EImageType::Simple}, {"Filled", EImageType::Filled}, {"Sliced", EImageType::Sliced}});
  // "border": one number for all four sides, or [left, bottom, right, top].
  r.Raw("border", [this](const nlohmann::json& j) {
    if (j.is_number()) {
      float all = j.get<float>();
      border = {all, all, all, all};
    } else {
      border = FieldReader::ToVector4(j);
    }
  });
  r.Field("borderScale", borderScale);
  r.Field("fillMethod", fillMethod,
          {{"Horizontal", EFillMethod::Horizontal},
           {"Vertical", EFillMethod::Vertical},
           {"Radial360", EFillMethod::Radial360}});
  r.Field("fillAmount", fillAmount);
  r.Field("fillOrigin", fillOrigin);
  r.Field("fillClockwise", fillClockwise);
}

SG_REGISTER_COMPONENT(Image);

}  // namespace sg
