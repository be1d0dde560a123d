/*
 * Advances a decoded GIF by game time and copies the current frame into the texture of an Image on
 * the same object. Init loads the animation and rewinds it, Update moves frame_ on, and both call
 * ShowOnImage, which copies pixels when version_ differs from shownVersion_. A new file name has
 * no effect until Init or Start runs.
 */
#include "engine/gif/gif_player.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"

namespace sg {

// "promo_3.gif" and "Gif/promo_3" both give "Gif/promo_3". The ending is matched in lower case,
// and a bare ".gif" is not stripped.
std::string GifPlayer::ResourcePathFor(const std::string& fileName) {
  std::string path = fileName;
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".gif") == 0) path.resize(path.size() - 4);
  if (path.rfind("Gif/", 0) != 0) path = "Gif/" + path;
  return path;
}

bool GifPlayer::Init() {
  frame_ = 0;
  elapsed_ = 0;
  ++version_;
  // Recorded before the load is tried, so Start does not repeat an Init that failed for the same
  // name.
  loadedName_ = fileName_;
  std::string path = ResourcePathFor(fileName_);
  std::string error;
  animation_ = fileName_.empty() ? nullptr : Resources::Load<GifAnimation>(path, &error);
  if (!animation_ && error == "not found" && Resources::Streaming()) {
    // In the web page's later package: the still image shows until it lands.
    Ref<GifPlayer> self = this;
    // This runs later, so it first checks that the player still exists, still wants this name and
    // has loaded nothing meanwhile.
    Resources::WhenStreamed([self, name = fileName_] {
      if (GifPlayer* g = self.get(); g && g->fileName_ == name && !g->animation_) g->Init();
    });
    return true;
  }
  if (!animation_) {
    // Resources already logged a broken file; a missing one is logged here.
    if (error == "not found" || fileName_.empty())
      Log::Error("GifPlayer: no animation '" + fileName_ + "' (" + (fileName_.empty() ? "no file name" : path) + ")");
    return false;
  }
  ShowOnImage();
  return true;
}

void GifPlayer::ShowOnImage() {
  Image* image = gameObject() ? gameObject()->GetComponent<Image>() : nullptr;
  // Without an Image shownVersion_ stays behind, so a later call can still show the frame.
  if (!image || !animation_ || shownVersion_ == version_) return;
  const uint8_t* px = pixels();
  size_t bytes = static_cast<size_t>(width()) * static_cast<size_t>(height()) * 4;
  if (!uiTexture_ || uiTexture_->width != width() || uiTexture_->height != height()) {
    uiTexture_ = std::make_shared<UiTexture>();
    uiTexture_->width = width();
    uiTexture_->height = height();
    uiTexture_->rgba.resize(bytes);
  }
  std::copy(px, px + bytes, uiTexture_->rgba.begin());
  ++uiTexture_->version;
  if (image->texture() != uiTexture_) image->SetTexture(uiTexture_);
  shownVersion_ = version_;
}

const uint8_t* GifPlayer::pixels() const {
  if (!animation_) return nullptr;
  return animation_->frames()[static_cast<size_t>(frame_)].rgba.data();
}

void GifPlayer::Start() {
  if (!fileName_.empty() && loadedName_ != fileName_) Init();
}

void GifPlayer::Update() {
  if (!animation_) return;
  const auto& frames = animation_->frames();
  if (frames.size() < 2) return;
  elapsed_ += Time::deltaTime();
  int before = frame_;
  // A long frame time can pass several frames; the loop ends since every delay is positive.
  while (elapsed_ >= frames[static_cast<size_t>(frame_)].delay) {
    if (!loop && frame_ + 1 == static_cast<int>(frames.size())) {
      elapsed_ = 0;
      break;
    }
    // The remainder carries over: with delays of 0.1, an elapsed time of 0.25 on frame 0 ends on
    // frame 2 with 0.05 left.
    elapsed_ -= frames[static_cast<size_t>(frame_)].delay;
    frame_ = (frame_ + 1) % static_cast<int>(frames.size());
  }
  if (frame_ != before) ++version_;
  ShowOnImage();
}

void GifPlayer::ReadFields(FieldReader& r) {
  r.Field("fileName", fileName_);
  r.Field("loop", loop);
}

void GifPlayer::CopyFieldsFrom(const Component& other) {
  // The loaded animation and the playback position are not copied; a new player's Start finds a
  // name it has not loaded and calls Init.
  const auto& o = static_cast<const GifPlayer&>(other);
  fileName_ = o.fileName_;
  loop = o.loop;
}

SG_REGISTER_COMPONENT(GifPlayer);

}  // namespace sg
