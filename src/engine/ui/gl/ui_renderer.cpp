/*
 * Draws the UI draw list with OpenGL ES after turning its glyph pages and sprites into textures.
 * Render rebuilds the list, brings each batch's textures up to date, streams all vertices and
 * indices, then issues one draw call per non-empty batch. Impl owns the GL objects and the texture
 * caches, which are refreshed by comparing version numbers. When the context is lost, the lost
 * flag stops drawing and the names are forgotten; on restore Create builds the fixed objects again
 * and the caches refill on demand.
 */
#include "engine/ui/gl/ui_renderer.h"

#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/gl/gl_util.h"
#include "engine/text/glyph_atlas.h"
#include "engine/ui/ui_draw.h"
#include "engine/ui/ui_texture.h"

namespace sg {

namespace {
// Positions run from the top left in u_screen units, so y is flipped for clip space. On an 800 by
// 600 screen, (0,0) becomes (-1,1) and (800,600) becomes (1,-1).
const char* kUiVertex = R"(#version 300 es
in vec2 a_pos;
in vec2 a_uv;
in vec4 a_color;
in float a_mode;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
flat out int v_mode;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_mode = int(a_mode);
  gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// Both textures are sampled whatever the mode. Mode 1 uses the glyph page's red channel as
// coverage on the alpha, mode 2 is the plain vertex colour, and any other mode tints the sprite.
const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
flat in int v_mode;  // UiVertex::Mode
uniform sampler2D u_tex;    // unit 0: the batch's sprite
uniform sampler2D u_glyph;  // unit 1: the batch's glyph page
out vec4 o_color;
void main() {
  vec4 t = texture(u_tex, v_uv);
  float coverage = texture(u_glyph, v_uv).r;
  o_color = v_mode == 1 ? vec4(v_color.rgb, v_color.a * coverage) : v_mode == 2 ? v_color : v_color * t;
}
)";
}  // namespace

// Holds the GL state behind the header, so that users of GlUiRenderer need no GL includes. The
// object names are valid only for the current context.
struct GlUiRenderer::Impl {
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0, white = 0;
  GLint screenLoc = -1;
  struct PageTex {
    GLuint tex = 0;
    unsigned version = 0;
    int finalRows = 0;  // the atlas's final rows when last copied: those above are on the GPU
  };
  std::vector<PageTex> pages;
  struct SpriteTex {
    // Weak, so the cache does not keep a sprite's pixels alive; expiry also shows that the address
    // used as key may now belong to another texture.
    std::weak_ptr<UiTexture> source;
    GLuint tex = 0;
    uint64_t version = 0;
  };
  std::unordered_map<const UiTexture*, SpriteTex> sprites;
  UiDrawList list;
  // While set, Render and Destroy make no GL calls, as the names belonged to a context that is
  // gone.
  bool lost = false;
  gl::FrameErrorCheck frameErrors{gl::FrameErrorCheck::kEveryFrames / 2};  // the scene's reads at phase 0

  // Runs at Init and again after a restored context, so it must set up everything that does not
  // come from the page and sprite caches.
  bool Create(std::string& error) {
    program = gl::BuildProgram(kUiVertex, kUiFragment, error);
    if (!program) return false;
    screenLoc = glGetUniformLocation(program, "u_screen");
    glUseProgram(program);
    // Sampler uniforms are part of the program's state, so the unit numbers are set once here and
    // not per frame.
    glUniform1i(glGetUniformLocation(program, "u_tex"), 0);
    glUniform1i(glGetUniformLocation(program, "u_glyph"), 1);
    glUseProgram(0);
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The vertex array records this index buffer binding, so it has to be bound while vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    GLint pos = glGetAttribLocation(program, "a_pos"), uv = glGetAttribLocation(program, "a_uv"),
          col = glGetAttribLocation(program, "a_color"), mode = glGetAttribLocation(program, "a_mode");
    const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    glEnableVertexAttribArray(static_cast<GLuint>(pos));
    glVertexAttribPointer(static_cast<GLuint>(pos), 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(static_cast<GLuint>(uv));
    glVertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(static_cast<GLuint>(col));
    // Normalised: a colour byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(static_cast<GLuint>(col), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glEnableVertexAttribArray(static_cast<GLuint>(mode));
    // Not normalised: mode byte 2 has to arrive as 2.0. Normalised it would be 2/255, and int() in
    // the shader would make it 0.
    glVertexAttribPointer(static_cast<GLuint>(mode), 1, GL_UNSIGNED_BYTE, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UiVertex, mode)));
    glBindVertexArray(0);
    // Batches without a sprite bind this single white texel, so multiplying by it leaves the
    // vertex colour unchanged.
    const unsigned char px[4] = {255, 255, 255, 255};
    white = gl::UploadTexture(1, 1, px, false, false);
    return gl::CheckErrors("UI set-up");
  }

  // The context took every GL object with it; forget the names, keep the pixels.
  void Forget() {
    program = vao = vbo = ibo = white = 0;
    pages.clear();
    sprites.clear();
  }

  void Destroy() {
    if (lost) return;
    for (auto& p : pages) glDeleteTextures(1, &p.tex);
    for (auto& [k, s] : sprites) glDeleteTextures(1, &s.tex);
    if (white) glDeleteTextures(1, &white);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (program) glDeleteProgram(program);
    Forget();
  }

  // Returns the texture for an atlas page, creating it on first use and otherwise copying only
  // what changed. It binds textures on the active unit, so Render calls it before its own binding
  // begins.
  GLuint Page(int page) {
    GlyphAtlas& atlas = GlyphAtlas::Get();
    if (static_cast<int>(pages.size()) > atlas.pageCount()) {  // the atlas was cleared
      for (auto& p : pages) glDeleteTextures(1, &p.tex);
      pages.clear();
    }
    // Growing may add entries for pages not asked for yet; their tex stays 0 until they are. The
    // reference below is taken after the resize, which can move the vector's elements.
    if (page >= static_cast<int>(pages.size())) pages.resize(static_cast<size_t>(page) + 1);
    PageTex& p = pages[static_cast<size_t>(page)];
    constexpr int n = GlyphAtlas::kPageSize;
    if (!p.tex) {
      glGenTextures(1, &p.tex);
      glBindTexture(GL_TEXTURE_2D, p.tex);
      // Rows are one byte per pixel and tightly packed, while GL's default alignment is 4.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, n, n, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.pagePixels(page));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      p.version = atlas.pageVersion(page);
      p.finalRows = atlas.pageFinalRows(page);
    } else if (p.version != atlas.pageVersion(page)) {
      // New glyphs went at or below the shelf open at the last copy: only those rows go (a
      // whole page is a megabyte through the page's command buffer for each new glyph).
      int from = p.finalRows, to = atlas.pageUsedRows(page);
      if (atlas.pageFinalRows(page) < from) {  // a rebuilt atlas
        from = 0;
        to = n;
      }
      glBindTexture(GL_TEXTURE_2D, p.tex);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      // With 120 final rows at the last copy and 150 used now, rows 120 to 149 are sent, starting
      // 120 * n bytes into the page.
      if (to > from)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, from, n, to - from, GL_RED, GL_UNSIGNED_BYTE,
                        atlas.pagePixels(page) + static_cast<size_t>(from) * n);
      p.version = atlas.pageVersion(page);
      p.finalRows = atlas.pageFinalRows(page);
    }
    return p.tex;
  }

  // A cached texture is reused only if its source is still alive and its version unchanged;
  // otherwise the old one is deleted and the pixels are uploaded again.
  GLuint Sprite(const UiTexture* t) {
    auto it = sprites.find(t);
    if (it != sprites.end() && !it->second.source.expired() && it->second.version == t->version) return it->second.tex;
    if (it != sprites.end()) {
      glDeleteTextures(1, &it->second.tex);
      sprites.erase(it);
    }
    // The raw pointer cannot give a weak reference, so the owner is looked up in the draw list.
    // The list must hold it: an empty reference counts as expired, and the next call would upload
    // again.
    std::shared_ptr<UiTexture> keep;
    for (auto& s : list.textures)
      if (s.get() == t) keep = s;
    GLuint tex = gl::UploadTexture(t->width, t->height, t->rgba.data(), false, false);
    sprites[t] = {keep, tex, t->version};
    return tex;
  }
};

GlUiRenderer::GlUiRenderer(platform::Backend& backend) : backend_(backend), impl_(std::make_unique<Impl>()) {}
GlUiRenderer::~GlUiRenderer() { impl_->Destroy(); }

bool GlUiRenderer::Init(std::string& error) {
  if (!impl_->Create(error)) {
    error = "UI renderer: " + error;
    return false;
  }
  return true;
}

void GlUiRenderer::OnPlatformEvent(const platform::PlatformEvent& e) {
  using T = platform::PlatformEvent::Type;
  if (e.type == T::ContextLost) {
    impl_->lost = true;
    impl_->Forget();
  } else if (e.type == T::ContextRestored && impl_->lost) {
    impl_->lost = false;
    std::string error;
    if (!impl_->Create(error)) {
      Log::Error("UI renderer: cannot rebuild after a lost context: " + error);
      // Drawing stays off after a failed rebuild, and a later ContextRestored tries again.
      impl_->lost = true;
    }
  }
}

void GlUiRenderer::Render() {
  Impl& m = *impl_;
  // Reset before the early returns, so a frame that draws nothing reports 0.
  lastBatches_ = 0;
  if (m.lost || !m.program) return;
  BuildUiDrawList(m.list);
  if (m.list.batches.empty() || m.list.screenWidth <= 0 || m.list.screenHeight <= 0) return;
  int dw = 0, dh = 0;
  backend_.DrawableSize(dw, dh);
  // Drawable pixels per list unit, needed for the scissor boxes only; the vertex shader scales
  // positions itself. The check above keeps the divisors above zero.
  const float sx = static_cast<float>(dw) / m.list.screenWidth, sy = static_cast<float>(dh) / m.list.screenHeight;
  // Textures first: uploading binds, and a glyph page may have grown while building.
  // Per batch: its sprite (unit 0) and its glyph page (unit 1, 0 for none).
  std::vector<GLuint>& bound = scratch_;
  bound.clear();
  // Every batch adds exactly two entries, even one without indices, so that batch i finds its own
  // at 2 * i and 2 * i + 1.
  for (const UiBatch& b : m.list.batches) {
    bound.push_back(b.texture ? m.Sprite(b.texture) : m.white);
    bound.push_back(b.glyphPage >= 0 ? m.Page(b.glyphPage) : 0);
  }

  glViewport(0, 0, dw, dh);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: 0.5 drawn over 1 gives 0.5 +
  // 1 * 0.5 = 1. With the colour factors it would be 0.25 + 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(m.program);
  glUniform2f(m.screenLoc, static_cast<float>(m.list.screenWidth), static_cast<float>(m.list.screenHeight));
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.list.vertices.size() * sizeof(UiVertex)),
               m.list.vertices.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.list.indices.size() * sizeof(uint32_t)),
               m.list.indices.data(), GL_STREAM_DRAW);
  // Neighbouring batches often share their clip and a texture: each is sent when it changes
  // only (each WebGL call costs the page's frame). Nothing is known at the start.
  int scissorOn = -1;
  constexpr GLuint kUnknown = ~0u;
  GLuint unitTexture[2] = {kUnknown, kUnknown};
  int activeUnit = -1;
  // Skips a texture the unit already holds. The cache is right only while all binds in the loop go
  // through here.
  auto bind = [&](int unit, GLuint tex) {
    if (unitTexture[unit] == tex) return;
    if (activeUnit != unit) glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    activeUnit = unit;
    glBindTexture(GL_TEXTURE_2D, tex);
    unitTexture[unit] = tex;
  };
  for (size_t i = 0; i < m.list.batches.size(); ++i) {
    const UiBatch& b = m.list.batches[i];
    if (b.indexCount == 0) continue;
    if (b.clip) {
      if (scissorOn != 1) glEnable(GL_SCISSOR_TEST);
      scissorOn = 1;
      // Scissor boxes count from the bottom left in drawable pixels.
      glScissor(static_cast<GLint>(b.clipX * sx), static_cast<GLint>(dh - (b.clipY + b.clipH) * sy),
                static_cast<GLsizei>(b.clipW * sx + 0.5f), static_cast<GLsizei>(b.clipH * sy + 0.5f));
    } else if (scissorOn != 0) {
      glDisable(GL_SCISSOR_TEST);
      scissorOn = 0;
    }
    // A batch without text keeps whatever page unit 1 holds: none of its vertices reads it.
    if (bound[2 * i + 1]) bind(1, bound[2 * i + 1]);
    bind(0, bound[2 * i]);
    // With an index buffer bound, the last argument is a byte offset: first index 6 means byte 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
    ++lastBatches_;
  }
  // The scene's passes bind on unit 0 and expect it active.
  if (activeUnit != 0) glActiveTexture(GL_TEXTURE0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  m.frameErrors("UI pass");
}

}  // namespace sg
