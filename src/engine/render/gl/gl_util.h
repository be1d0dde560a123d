// Small OpenGL ES 3.0 helpers shared by every GL pass (scene, UI, frame view).
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace sg::gl {

// Compiles and links a vertex + fragment pair; 0 with the driver's message on failure.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string& error);
// An RGBA8 2D texture from tightly packed pixels (bottom row first is not assumed).
GLuint UploadTexture(int width, int height, const unsigned char* rgba, bool mipmaps, bool repeat);
// Logs and clears pending GL errors; returns false when there were any.
bool CheckErrors(const char* where);

}  // namespace sg::gl
