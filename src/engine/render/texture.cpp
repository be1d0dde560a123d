/*
 * Decodes PNG and JPEG data into RGBA8 pixels and assembles cube maps from them. A 2D texture goes
 * from file bytes through FromEncoded to FromPixels. A cube map file is either JSON naming six
 * images, joined by FromFaces, or one image that FromImage cuts into blocks. Failures return null
 * with the reason in error, and the LoadFile methods put the file name in front of it.
 */
#include "engine/render/texture.h"

#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
// The web page ships its sky maps as JPEG (web/packages.txt).
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace sg {

// rgba has to hold w * h * 4 bytes, because GetPixel and CopyBlock index it by the size given
// here.
std::shared_ptr<Texture2D> Texture2D::FromPixels(int w, int h, std::vector<uint8_t> rgba) {
  auto t = std::make_shared<Texture2D>();
  t->width_ = w;
  t->height_ = h;
  t->pixels_ = std::move(rgba);
  return t;
}

std::shared_ptr<Texture2D> Texture2D::FromEncoded(const std::string& bytes, std::string& error) {
  int w = 0, h = 0, n = 0;
  // The final 4 asks for RGBA whatever the file stores, so an image without alpha comes out
  // opaque; n receives the file's own channel count.
  unsigned char* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!px) {
    const char* why = stbi_failure_reason();
    error = std::string("cannot decode image: ") + (why ? why : "unknown");
    return nullptr;
  }
  // The pixels are copied out so that stb's buffer can go back through its own free function.
  // Casting w first widens the whole product to size_t.
  std::vector<uint8_t> rgba(px, px + static_cast<size_t>(w) * h * 4);
  stbi_image_free(px);
  return FromPixels(w, h, std::move(rgba));
}

std::shared_ptr<Texture2D> Texture2D::LoadFile(const std::string& file, std::string& error) {
  auto bytes = Resources::ReadWholeFile(file, error);
  if (!bytes) return nullptr;
  auto t = FromEncoded(*bytes, error);
  if (!t) error = file + ": " + error;
  return t;
}

// Built once, on first use, and shared, so callers can compare its address, as the mesh batching
// does for unset textures.
const std::shared_ptr<Texture2D>& Texture2D::white() {
  static const std::shared_ptr<Texture2D> w = [] {
    auto t = FromPixels(1, 1, {255, 255, 255, 255});
    t->SetPath("Builtin/White");
    return t;
  }();
  return w;
}

Color32 Texture2D::GetPixel(int x, int y) const {
  // Coordinates outside the image read the nearest edge pixel: x = -1 gives column 0.
  x = Mathf::Clamp(x, 0, width_ - 1);
  y = Mathf::Clamp(y, 0, height_ - 1);
  // Rows are stored one after another with four bytes per pixel, so in an image 4 wide pixel (2,
  // 1) starts at byte (1 * 4 + 2) * 4 = 24.
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

namespace {
// Copies a size x size square starting at pixel (x0, y0). It goes row by row because the source
// rows are wider than the block, and the square must lie inside the image.
std::vector<uint8_t> CopyBlock(const Texture2D& img, int x0, int y0, int size) {
  std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    std::copy_n(&img.pixels()[(static_cast<size_t>(y0 + y) * img.width() + x0) * 4], size * 4,
                &out[static_cast<size_t>(y) * size * 4]);
  return out;
}
}  // namespace

std::shared_ptr<Cubemap> Cubemap::FromImage(const Texture2D& img, std::string& error) {
  auto c = std::make_shared<Cubemap>();
  int w = img.width(), h = img.height();
  // The shape alone selects the layout: 384x64 is a strip whose face f starts at x = f * 64.
  if (w == 6 * h) {
    for (int f = 0; f < 6; ++f) c->faces_[f] = CopyBlock(img, f * h, 0, h);
    c->width_ = c->height_ = h;
  } else if (w * 3 == h * 4) {
    // Horizontal cross: +y above, then -x, +z, +x, -z across, -y below.
    int s = w / 4;
    // Each pair is a column and row of the cross, listed in face order. In a 256x192 image s is
    // 64, so +x, at {2, 1}, is cut from pixel (128, 64).
    const int cells[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
    for (int f = 0; f < 6; ++f) c->faces_[f] = CopyBlock(img, cells[f][0] * s, cells[f][1] * s, s);
    c->width_ = c->height_ = s;
  } else {
    error =
        "cube map image is " + std::to_string(w) + "x" + std::to_string(h) + ": expected a 6:1 strip or a 4:3 cross";
    return nullptr;
  }
  c->repeat = false;
  c->mipmaps = false;
  return c;
}

std::shared_ptr<Cubemap> Cubemap::FromFaces(const std::array<std::shared_ptr<Texture2D>, 6>& faces,
                                            std::string& error) {
  auto c = std::make_shared<Cubemap>();
  // The first face sets the side for the rest. If it is missing s is 0, and the loop fails at face
  // 0.
  int s = faces[0] ? faces[0]->width() : 0;
  for (int f = 0; f < 6; ++f) {
    if (!faces[f] || faces[f]->width() != s || faces[f]->height() != s || s == 0) {
      error =
          "cube map face " + std::to_string(f) + " is missing or not " + std::to_string(s) + "x" + std::to_string(s);
      return nullptr;
    }
    c->faces_[f] = faces[f]->pixels();
  }
  c->width_ = c->height_ = s;
  c->repeat = false;
  c->mipmaps = false;
  return c;
}

std::shared_ptr<Cubemap> Cubemap::LoadFile(const std::string& file, std::string& error) {
  auto bytes = Resources::ReadWholeFile(file, error);
  if (!bytes) return nullptr;
  std::shared_ptr<Cubemap> c;
  if (file.size() > 5 && file.compare(file.size() - 5, 5, ".json") == 0) {
    // With exceptions turned off, bad JSON comes back as a discarded value, which has to be tested
    // before anything is looked up in it.
    auto j = nlohmann::json::parse(*bytes, nullptr, false);
    if (j.is_discarded() || !j.contains("faces") || !j["faces"].is_array() || j["faces"].size() != 6) {
      error = file + ": expected {\"faces\": [six image paths]}";
      return nullptr;
    }
    std::array<std::shared_ptr<Texture2D>, 6> faces;
    for (int f = 0; f < 6; ++f) {
      std::string path = j["faces"][f].is_string() ? j["faces"][f].get<std::string>() : "";
      std::string err;
      // Loading through Resources treats each face as an asset of its own. The separate err lets
      // the message name the failing face.
      faces[f] = Resources::Load<Texture2D>(path, &err);
      if (!faces[f]) {
        error = file + ": face " + std::to_string(f) + " " + path + ": " + err;
        // Returns at once because the message already starts with the file name, which the common
        // exit below would add again.
        return nullptr;
      }
    }
    c = FromFaces(faces, error);
  } else {
    auto img = Texture2D::FromEncoded(*bytes, error);
    // If decoding failed, error is already filled and c stays null for the check below.
    if (img) c = FromImage(*img, error);
  }
  if (!c) error = file + ": " + error;
  return c;
}

}  // namespace sg
