// Plays a GifAnimation by game time and holds the pixels of the frame shown;
// whoever draws it uploads those pixels when version() changes.
//
// With an Image on the same object, the player shows its frames there; an
// animation that cannot be loaded leaves the image's own sprite (a still icon).
//
// The file name is a path in the "Gif" resource folder ("promo_3.gif" is the
// resource "Gif/promo_3"); the ".gif" ending and the "Gif/" start are optional.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/gif/gif_animation.h"
#include "engine/ui/ui_texture.h"
#include "engine/scene/component.h"

namespace sg {

class GifPlayer : public Component {
 public:
  bool loop = true;

  const std::string& fileName() const { return fileName_; }
  void SetFileName(std::string name) { fileName_ = std::move(name); }
  // Loads the file and plays it from its first frame; false (and logged) when it cannot be read.
  // A file still on its way (Resources::Streaming) is loaded once it lands; true meanwhile.
  bool Init();
  bool initialized() const { return animation_ != nullptr; }

  const std::shared_ptr<GifAnimation>& animation() const { return animation_; }
  int width() const { return animation_ ? animation_->width() : 0; }
  int height() const { return animation_ ? animation_->height() : 0; }
  int currentFrame() const { return frame_; }
  // RGBA rows from the top; null before a file is loaded.
  const uint8_t* pixels() const;
  // Changes whenever the shown pixels change (a new frame or a new file).
  uint64_t version() const { return version_; }

  void Start() override;
  void Update() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

  static std::string ResourcePathFor(const std::string& fileName);

 private:
  void ShowOnImage();
  std::shared_ptr<UiTexture> uiTexture_;
  uint64_t shownVersion_ = 0;
  std::string fileName_;
  std::string loadedName_;
  std::shared_ptr<GifAnimation> animation_;
  int frame_ = 0;
  float elapsed_ = 0;  // time spent in the current frame
  uint64_t version_ = 0;
};

}  // namespace sg
