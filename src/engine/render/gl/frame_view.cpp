/*
 * Draws a turning triangle over a drifting clear colour, and saves the framebuffer as a PNG. Init
 * must succeed before the first Render, because Draw uses the program, uniform locations and
 * vertex array it creates. Render asks for the drawable size each time, so a resize needs no extra
 * call. WriteScreenshot is independent of the class, but like it needs a current GL context.
 */
#include "engine/render/gl/frame_view.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/gl/gl_util.h"
#include "engine/time/time.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace sg {

namespace {
// Scaling y by width / height after the rotation keeps the triangle's shape as it turns: at 540 by
// 960 the factor is 0.5625, making one unit 270 pixels on both axes.
const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec3 aColor;
uniform float uAngle;
uniform float uAspect;
out vec3 vColor;
void main() {
  float c = cos(uAngle), s = sin(uAngle);
  vec2 p = vec2(c * aPos.x - s * aPos.y, s * aPos.x + c * aPos.y);
  gl_Position = vec4(p.x, p.y * uAspect, 0.0, 1.0);
  vColor = aColor;
})";
const char* kFragment = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); })";

}  // namespace

GlFrameView::GlFrameView(platform::Backend& backend) : backend_(backend) {}

GlFrameView::~GlFrameView() {
  // The names are zero if Init never made them or ForgetGpuObjects dropped them, and then no GL
  // call is made.
  if (program_) glDeleteProgram(program_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool GlFrameView::Init(std::string& error) {
  // glGetString can return null, which must not reach std::string.
  if (const GLubyte* r = glGetString(GL_RENDERER)) renderer_ = reinterpret_cast<const char*>(r);
  program_ = gl::BuildProgram(kVertex, kFragment, error);
  if (!program_) return false;
  angleLoc_ = glGetUniformLocation(program_, "uAngle");
  aspectLoc_ = glGetUniformLocation(program_, "uAspect");
  // Each vertex is x, y, r, g, b: a stride of five floats, with the colour starting after two.
  const float verts[] = {0.0f, 0.6f, 1.0f, 0.85f, 0.3f, -0.52f, -0.3f, 0.3f, 0.8f, 1.0f, 0.52f, -0.3f, 0.95f, 0.95f, 1.0f};
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof verts, verts, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
  glBindVertexArray(0);
  return true;
}

void GlFrameView::Draw(int w, int h) {
  glViewport(0, 0, w, h);
  float t = Time::time();
  // Sky colours drifting slowly: a frozen loop shows as a still picture.
  glClearColor(0.35f + 0.15f * std::sin(t * 0.7f), 0.55f + 0.1f * std::sin(t * 0.45f + 1.0f), 0.85f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(program_);
  glUniform1f(angleLoc_, t * 1.2f);
  glUniform1f(aspectLoc_, h > 0 ? static_cast<float>(w) / h : 1.0f);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

void GlFrameView::Render() {
  int w = 0, h = 0;
  backend_.DrawableSize(w, h);
  Draw(w, h);
}

bool WriteScreenshot(platform::Backend& backend, const std::string& path, std::string& error) {
  int w = 0, h = 0;
  backend.DrawableSize(w, h);
  if (w <= 0 || h <= 0) {
    error = "no drawable";
    return false;
  }
  glFinish();
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL returns the bottom row first while PNG stores the top row first. The flag is global to stb
  // and stays set for later writes.
  stbi_flip_vertically_on_write(1);
  if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace sg
