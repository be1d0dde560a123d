// Small OpenGL ES 3.0 helpers shared by every GL pass (scene, UI, frame view).
#pragma once

#include <GLES3/gl3.h>

#include <cstddef>
#include <string>

namespace sg::gl {

// Compiles and links a vertex + fragment pair; 0 with the driver's message on failure.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

struct ProgramSource {
  const char* vertex;
  const char* fragment;
  const char* what;  // named in the error (null: not named)
};
// Several programs at once: all are compiled and linked before any status is asked for, so
// the driver (in a browser, its GPU process) works through them together and the status
// queries wait once instead of three times a program. Fills `out` (count entries); on a
// failure deletes what it made and gives "what: message".
bool BuildPrograms(const ProgramSource* sources, size_t count, GLuint* out, std::string& error);
// An RGBA8 2D texture from tightly packed pixels (bottom row first is not assumed).
GLuint UploadTexture(int width, int height, const unsigned char* rgba, bool mipmaps, bool repeat);
// Logs and clears pending GL errors; returns false when there were any.
bool CheckErrors(const char* where);

// CheckErrors for a place passed every frame. In the page's release build it reads every
// kEveryFrames-th frame only: there a read waits for the GPU process to finish every command
// so far, which cost the start-up over a second under a 4x CPU throttle. GL errors stay set
// until read, so none is lost, only logged a few seconds late (context loss arrives as an event).
class FrameErrorCheck {
 public:
  static constexpr unsigned kEveryFrames = 300;
  // Checks at different phases read on different frames, so no frame waits twice.
  explicit FrameErrorCheck(unsigned phase = 0) : frames_(phase % kEveryFrames) {}
  void operator()(const char* where);

 private:
  unsigned frames_ = 0;
};

}  // namespace sg::gl
