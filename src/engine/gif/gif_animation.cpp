/*
 * Decodes GIF bytes with giflib into full canvas-sized RGBA frames. LoadFile reads a file and
 * passes its bytes to Decode, which parses the whole stream, checks the canvas and the decoded
 * size, then draws the images in file order onto one running canvas and stores a copy of it after
 * each. The disposal mode decides what canvas the next image is drawn on, so a frame cannot be
 * built without those before it.
 */
#include "engine/gif/gif_animation.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace sg {

namespace {

// Cursor over the caller's bytes, which it does not own. pos stays at or below size, so size - pos
// in Read cannot wrap.
struct Reader {
  const uint8_t* data;
  size_t size, pos = 0;
};

int Read(GifFileType* gif, GifByteType* out, int n) {
  auto* r = static_cast<Reader*>(gif->UserData);
  size_t take = std::min(static_cast<size_t>(n < 0 ? 0 : n), r->size - r->pos);
  std::memcpy(out, r->data + r->pos, take);
  r->pos += take;
  return static_cast<int>(take);
}

std::string GifError(int code) {
  const char* s = GifErrorString(code);
  return s ? s : "error " + std::to_string(code);
}

}  // namespace

float GifAnimation::duration() const {
  float d = 0;
  for (const GifFrame& f : frames_) d += f.delay;
  return d;
}

std::shared_ptr<GifAnimation> GifAnimation::LoadFile(const std::string& file, std::string& error) {
  auto bytes = Resources::ReadWholeFile(file, error);
  if (!bytes) return nullptr;
  auto anim = Decode(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), error);
  if (!anim) error = file + ": " + error;
  return anim;
}

std::shared_ptr<GifAnimation> GifAnimation::Decode(const uint8_t* data, size_t size, std::string& error) {
  Reader reader{data, size};
  int err = 0;
  GifFileType* gif = DGifOpen(&reader, &Read, &err);
  if (!gif) {
    error = "not a GIF (" + GifError(err) + ")";
    return nullptr;
  }
  // Declared once the open has succeeded, so every return below closes the file through this
  // destructor.
  struct Closer {
    GifFileType* g;
    ~Closer() {
      int e = 0;
      DGifCloseFile(g, &e);
    }
  } closer{gif};

  if (DGifSlurp(gif) != GIF_OK) {
    error = "broken GIF data (" + GifError(gif->Error) + ")";
    return nullptr;
  }
  const int w = gif->SWidth, h = gif->SHeight;
  if (w <= 0 || h <= 0 || gif->ImageCount <= 0) {
    error = "GIF has no image";
    return nullptr;
  }
  const size_t frameBytes = static_cast<size_t>(w) * h * 4;
  // The limit covers all frames together: 256x256 takes 262144 bytes a frame, so 256 frames just
  // fit and 257 are refused.
  if (frameBytes * static_cast<size_t>(gif->ImageCount) > kMaxDecodedBytes) {
    error = "GIF too large to decode (" + std::to_string(w) + "x" + std::to_string(h) + ", " +
            std::to_string(gif->ImageCount) + " frames)";
    return nullptr;
  }

  auto anim = std::make_shared<GifAnimation>();
  anim->width_ = w;
  anim->height_ = h;
  anim->frames_.reserve(static_cast<size_t>(gif->ImageCount));
  // Before the first frame the canvas is transparent, as browsers draw it.
  std::vector<uint8_t> canvas(frameBytes, 0), saved;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& img = gif->SavedImages[i];
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif, i, &gcb);
    const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
    if (!map) {
      error = "frame " + std::to_string(i) + " has no colour table";
      return nullptr;
    }
    // Taken before this frame is drawn, so that the canvas can go back to it once the frame is
    // stored.
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;

    const GifImageDesc& d = img.ImageDesc;
    // Frames reaching past the canvas are cut to it.
    const int x0 = std::max(0, d.Left), y0 = std::max(0, d.Top);
    const int x1 = std::min(w, d.Left + d.Width), y1 = std::min(h, d.Top + d.Height);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        // The raster is laid out by the uncut image, so its stride is d.Width. With Left 10, Top 5
        // and Width 4, canvas pixel (12, 6) reads entry 1 * 4 + 2 = 6.
        int index = img.RasterBits[static_cast<size_t>(y - d.Top) * d.Width + (x - d.Left)];
        if (index == gcb.TransparentColor) continue;
        uint8_t* px = &canvas[(static_cast<size_t>(y) * w + x) * 4];
        if (index >= map->ColorCount) {
          px[0] = px[1] = px[2] = px[3] = 0;  // out of the table: shown as nothing
          continue;
        }
        const GifColorType& c = map->Colors[index];
        px[0] = c.Red;
        px[1] = c.Green;
        px[2] = c.Blue;
        px[3] = 255;
      }
    }
    GifFrame frame;
    frame.rgba = canvas;
    // Delays come in hundredths of a second: 5 gives 0.05 and is kept, 1 gives 0.01 and becomes
    // 0.1. GifPlayer::Update needs a positive result.
    float delay = gcb.DelayTime / 100.0f;
    frame.delay = delay < kMinDelay ? kDefaultDelay : delay;
    anim->frames_.push_back(std::move(frame));

    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = y0; y < y1; ++y)
        std::fill_n(&canvas[(static_cast<size_t>(y) * w + x0) * 4], static_cast<size_t>(x1 - x0) * 4, uint8_t{0});
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      canvas.swap(saved);
    }
  }
  return anim;
}

}  // namespace sg
