// Images kept on the CPU side (RGBA8) so the renderer can upload them again
// after the graphics context is lost.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/resources/resources.h"

namespace sg {

class Texture : public Asset {
 public:
  int width() const { return width_; }
  int height() const { return height_; }
  uint64_t revision() const { return revision_; }
  void MarkChanged() { ++revision_; }
  bool repeat = true;
  bool mipmaps = true;

 protected:
  int width_ = 0, height_ = 0;
  uint64_t revision_ = 1;
};

class Texture2D : public Texture {
 public:
  static std::vector<std::string> Extensions() { return {".png", ".jpg"}; }
  static std::shared_ptr<Texture2D> LoadFile(const std::string& file, std::string& error);
  // Decodes PNG (or any stb_image format) bytes; the top row comes first.
  static std::shared_ptr<Texture2D> FromEncoded(const std::string& bytes, std::string& error);
  static std::shared_ptr<Texture2D> FromPixels(int w, int h, std::vector<uint8_t> rgba);
  // A shared 1x1 white texture (what an unset _MainTex samples).
  static const std::shared_ptr<Texture2D>& white();

  const std::vector<uint8_t>& pixels() const { return pixels_; }
  Color32 GetPixel(int x, int y) const;

 private:
  std::vector<uint8_t> pixels_;
};

// Six square faces in the order +x, -x, +y, -y, +z, -z. Made from a JSON list
// of six image paths, or from one image: a 6:1 strip in that order or a 4:3
// horizontal cross.
class Cubemap : public Texture {
 public:
  static std::vector<std::string> Extensions() { return {".json", ".png", ".jpg"}; }
  static std::shared_ptr<Cubemap> LoadFile(const std::string& file, std::string& error);
  static std::shared_ptr<Cubemap> FromImage(const Texture2D& image, std::string& error);
  static std::shared_ptr<Cubemap> FromFaces(const std::array<std::shared_ptr<Texture2D>, 6>& faces, std::string& error);
  const std::array<std::vector<uint8_t>, 6>& faces() const { return faces_; }
  int size() const { return width_; }

 private:
  std::array<std::vector<uint8_t>, 6> faces_;
};

}  // namespace sg
