/*
 * Builds shader programs, uploads textures and reports pending GL errors, all on the current
 * context. BuildProgram is a one-entry call of BuildPrograms, so both share the same error text
 * and clean-up. FrameErrorCheck puts a call counter in front of CheckErrors for use in the frame
 * loop.
 */
#include "engine/render/gl/gl_util.h"

#include <cstdio>
#include <vector>

#include "engine/core/log.h"

namespace sg::gl {

bool BuildPrograms(const ProgramSource* sources, size_t count, GLuint* out, std::string& error) {
  struct Parts {
    GLuint vs, fs;
  };
  std::vector<Parts> parts(count);
  for (size_t i = 0; i < count; ++i) {
    parts[i].vs = glCreateShader(GL_VERTEX_SHADER);
    parts[i].fs = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(parts[i].vs, 1, &sources[i].vertex, nullptr);
    glShaderSource(parts[i].fs, 1, &sources[i].fragment, nullptr);
    glCompileShader(parts[i].vs);
    glCompileShader(parts[i].fs);
  }
  // Links without looking at the compile results: a shader that failed to compile makes its link
  // fail too, so the link status alone covers both stages.
  for (size_t i = 0; i < count; ++i) {
    out[i] = glCreateProgram();
    glAttachShader(out[i], parts[i].vs);
    glAttachShader(out[i], parts[i].fs);
    glLinkProgram(out[i]);
  }
  auto prefix = [sources](size_t i) { return sources[i].what ? std::string(sources[i].what) + ": " : std::string(); };
  bool ok = true;
  // Stops at the first failed program, so error describes that one only.
  for (size_t i = 0; i < count && ok; ++i) {
    GLint linked = 0;
    glGetProgramiv(out[i], GL_LINK_STATUS, &linked);
    if (linked) continue;
    ok = false;
    // Only a failed link says which stage was at fault.
    char log[1024] = {};
    GLint compiled = 0;
    for (GLuint s : {parts[i].vs, parts[i].fs}) {
      glGetShaderiv(s, GL_COMPILE_STATUS, &compiled);
      if (compiled) continue;
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      error = prefix(i) + (s == parts[i].vs ? "vertex shader: " : "fragment shader: ") + log;
      break;
    }
    // compiled is still 0 if the loop above broke off at a bad stage; the link log is read only
    // when both stages compiled.
    if (compiled) {
      glGetProgramInfoLog(out[i], sizeof log, nullptr, log);
      error = prefix(i) + "link: " + log;
    }
  }
  // Runs on success too: a shader attached to a program is only marked for deletion and lives
  // until the program goes. One failure deletes the whole batch, including programs that linked,
  // and zeroes out.
  for (size_t i = 0; i < count; ++i) {
    glDeleteShader(parts[i].vs);
    glDeleteShader(parts[i].fs);
    if (!ok) {
      glDeleteProgram(out[i]);
      out[i] = 0;
    }
  }
  return ok;
}

GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string& error) {
  const ProgramSource source{vertexSource, fragmentSource, nullptr};
  GLuint p = 0;
  return BuildPrograms(&source, 1, &p, error) ? p : 0;
}

GLuint UploadTexture(int width, int height, const unsigned char* rgba, bool mipmaps, bool repeat) {
  // The caller owns the returned name, and the texture stays bound to the active unit.
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // A mipmap filter is chosen only when the levels are generated below; without them the texture
  // would be incomplete and not sample properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  return t;
}

bool CheckErrors(const char* where) {
  bool clean = true;
  // glGetError hands back one recorded error per call, so it is read until none is left.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    // WebGL's CONTEXT_LOST_WEBGL: the loss arrives as a platform event and is handled there.
    if (e == 0x9242) continue;
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(e));
    Log::Error(std::string("GL error ") + code + " in " + where);
    clean = false;
  }
  return clean;
}

void FrameErrorCheck::operator()(const char* where) {
#if defined(__EMSCRIPTEN__) && defined(NDEBUG)
  // Phase 0 reads on the first call and again on the 301st; phase 10 first reads on the 291st.
  if (frames_++ % kEveryFrames != 0) return;
#endif
  CheckErrors(where);
}

}  // namespace sg::gl
