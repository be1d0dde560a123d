/*
 * Draws the scene with OpenGL ES 3: for a camera it gathers batches, then draws opaque meshes,
 * sky, transparent meshes and particles, in that order. Meshes and textures become GL objects when
 * a draw first asks for them and are cached by asset address, with a revision and a weak pointer
 * telling when an entry is stale. Building the programs and shared buffers has to succeed before
 * drawing, and a rebuild has to follow a release, which resets names, capacities and remembered
 * uniform values together. The passes share one GL state: the camera pass sets a known baseline,
 * and later passes put back what they change. Counters fill up during a frame and are copied out
 * at its end for callers to read.
 */
#include "engine/render/gl/scene_renderer.h"
#include "engine/time/time.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/gl/frame_view.h"
#include "engine/render/gl/gl_util.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_batches.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"

namespace sg {

namespace {

// ---- shaders ------------------------------------------------------------------

// Locations 3 on are per instance (MeshInstance): many blocks or gems go in one draw.
const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;
layout(location = 7) in mat3 aNormalMatrix;
layout(location = 10) in vec4 aColor;
layout(location = 11) in vec4 aEmission;
layout(location = 12) in vec4 aST;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
out vec3 vNormal;
out vec2 vUv;
out float vDistance;
flat out vec4 vColor;
flat out vec4 vEmission;
void main() {
  vec4 world = aModel * vec4(aPos, 1.0);
  vNormal = aNormalMatrix * aNormal;
  vUv = aUv * aST.xy + aST.zw;
  vDistance = distance(world.xyz, uCameraPos);
  vColor = aColor;
  vEmission = aEmission;
  gl_Position = uViewProj * world;
})";

// The mode arrives as a float, so it is compared at the halves between whole numbers. Linear fog
// from 10 to 30 gives (15 - 10) / 20 = 0.25 at distance 15. An end at or before the start would
// divide by zero or a negative range, so it becomes a hard step at the end distance.
const char* kFogFunction = R"(
uniform vec4 uFogColor;
uniform vec4 uFog;  // mode (0 off, 1 linear, 2 exp, 3 exp2), density, start, end
float FogAmount(float d) {
  if (uFog.x < 0.5) return 0.0;
  if (uFog.x < 1.5) return uFog.w <= uFog.z ? step(uFog.w, d) : clamp((d - uFog.z) / (uFog.w - uFog.z), 0.0, 1.0);
  if (uFog.x < 2.5) return 1.0 - exp(-uFog.y * d);
  float f = uFog.y * d;
  return 1.0 - exp(-f * f);
}
)";

// Uses uFogColor and FogAmount, which Fragment puts in front of this body. Emission is added
// before the fog mix, so glowing surfaces fade with distance too, while alpha is left out of the
// fog and still drives blending.
const char* kStandardFragmentBody = R"(
in vec3 vNormal;
in vec2 vUv;
in float vDistance;
flat in vec4 vColor;
flat in vec4 vEmission;
uniform sampler2D uMainTex;
uniform vec3 uLightDir;    // the way the light travels
uniform vec3 uLightColor;  // colour times intensity
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
  vec4 albedo = texture(uMainTex, vUv) * vColor;
  float lambert = max(dot(normalize(vNormal), -uLightDir), 0.0);
  vec3 lit = albedo.rgb * (uAmbient + uLightColor * lambert) + vEmission.rgb;
  fragColor = vec4(mix(lit, uFogColor.rgb, FogAmount(vDistance)), albedo.a);
})";

// Shares the mesh vertex shader but reads no emission or light. The light uniforms are therefore
// absent from this program, their locations come back as -1, and BindFrameUniforms skips them.
const char* kUnlitFragmentBody = R"(
in vec3 vNormal;
in vec2 vUv;
in float vDistance;
flat in vec4 vColor;
uniform sampler2D uMainTex;
out vec4 fragColor;
void main() {
  vec4 c = texture(uMainTex, vUv) * vColor;
  fragColor = vec4(mix(c.rgb, uFogColor.rgb, FogAmount(vDistance)), c.a);
})";

// Writing w into z makes the depth w / w = 1 after the divide, which is the far plane. That equals
// the cleared depth, so DrawSky needs GL_LEQUAL for the sky to pass.
const char* kSkyVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;  // rotation only: the sky never gets nearer
uniform mat4 uRotation;  // turns the sky about the viewer
out vec3 vDir;
void main() {
  vDir = mat3(uRotation) * aPos;
  vec4 p = uViewProj * vec4(aPos, 1.0);
  gl_Position = p.xyww;
})";

// uBlend runs from uCube at 0 to uCubeNext at 1. With the same map on both units the blend value
// has no effect, which DrawSky uses when one map is absent.
const char* kSkyFragment = R"(#version 300 es
precision mediump float;
in vec3 vDir;
uniform samplerCube uCube;
uniform samplerCube uCubeNext;
uniform float uBlend;
uniform vec4 uTint;
uniform float uExposure;
out vec4 fragColor;
void main() {
  vec3 a = texture(uCube, vDir).rgb;
  vec3 b = texture(uCubeNext, vDir).rgb;
  fragColor = vec4(mix(a, b, clamp(uBlend, 0.0, 1.0)) * uTint.rgb * uExposure, 1.0);
})";

// The corner offset is added after the view transform, so the quad faces the camera whichever way
// it turns. Corners lie at plus and minus 0.5, so aPosSize.w is the full edge length, and adding
// 0.5 to a corner gives its texture coordinate.
const char* kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPosSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uView;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 view = uView * vec4(aPosSize.xyz, 1.0);
  view.xy += aCorner * aPosSize.w;
  vUv = aCorner + 0.5;
  vColor = aColor;
  gl_Position = uProj * view;
})";

// Blending adds source and target unscaled, so alpha has to be multiplied into the colour here.
// The disc falls off as 1 - d * d: full at the centre, 0.75 halfway out, zero at the middle of an
// edge and beyond.
const char* kParticleFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uMainTex;
uniform vec4 uTint;
uniform float uSoftDisc;  // 1: a round soft sprite when no texture is given
out vec4 fragColor;
void main() {
  vec4 t = texture(uMainTex, vUv);
  float d = length(vUv - 0.5) * 2.0;
  float disc = mix(1.0, clamp(1.0 - d * d, 0.0, 1.0), uSoftDisc);
  vec4 c = t * vColor * uTint;
  fragColor = vec4(c.rgb * c.a * disc, 1.0);
})";

// GLSL wants the version line first, so the bodies leave it out and get it here, followed by the
// precision and the fog code they call.
std::string Fragment(const char* body) {
  return std::string("#version 300 es\nprecision mediump float;\n") + kFogFunction + body;
}

// m[3] is the translation column. Clearing it keeps the viewer at the middle of the sky cube
// wherever the camera stands.
Matrix4x4 RotationOnly(const Matrix4x4& m) {
  Matrix4x4 r = m;
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0;
  return r;
}

// A uniform keeps its value in its program between draws and frames: a value sent again is
// skipped (each WebGL call costs the page's frame). A fresh Program knows nothing sent.
struct SentVec {
  // Starts false so that a first value of all zeros is still sent.
  bool known = false;
  float v[4] = {};
  // Records the new value as it reports the change, so a caller that gets true has to send it.
  // Shorter values leave the rest at 0, which then compares equal. NaN compares unequal to itself
  // and is sent again each time.
  bool Changed(float a, float b = 0, float c = 0, float d = 0) {
    if (known && v[0] == a && v[1] == b && v[2] == c && v[3] == d) return false;
    known = true;
    v[0] = a, v[1] = b, v[2] = c, v[3] = d;
    return true;
  }
};
struct SentMatrix {
  bool known = false;
  Matrix4x4 m;
  // Compares bytes, not numbers: 0 and -0 count as different, which costs one extra send and no
  // wrong picture.
  bool Changed(const Matrix4x4& n) {
    if (known && std::memcmp(m.data(), n.data(), sizeof(float) * 16) == 0) return false;
    known = true;
    m = n;
    return true;
  }
};

// One struct serves all four programs. A location of -1 marks a uniform the program does not use.
// The id and the remembered values belong together: a new id with old values would leave its
// uniforms unset, so Release replaces the whole struct.
struct Program {
  GLuint id = 0;
  GLint viewProj = -1, cameraPos = -1, mainTex = -1, lightDir = -1, lightColor = -1, ambient = -1, fogColor = -1,
        fog = -1;
  GLint rotation = -1, cube = -1, cubeNext = -1, blend = -1, tint = -1, exposure = -1;
  GLint view = -1, proj = -1, softDisc = -1;
  SentMatrix viewProjSent, rotationSent, viewSent, projSent;
  SentVec cameraPosSent, lightDirSent, lightColorSent, ambientSent, fogColorSent, fogSent, mainTexSent;
  SentVec blendSent, tintSent, exposureSent, cubeSent, cubeNextSent, softDiscSent;
  // Needs a linked program in id. It looks up locations but does not clear the remembered values.
  void Locate() {
    auto u = [&](const char* n) { return glGetUniformLocation(id, n); };
    viewProj = u("uViewProj");
    cameraPos = u("uCameraPos");
    mainTex = u("uMainTex");
    lightDir = u("uLightDir");
    lightColor = u("uLightColor");
    ambient = u("uAmbient");
    fogColor = u("uFogColor");
    fog = u("uFog");
    rotation = u("uRotation");
    cube = u("uCube");
    cubeNext = u("uCubeNext");
    blend = u("uBlend");
    tint = u("uTint");
    exposure = u("uExposure");
    view = u("uView");
    proj = u("uProj");
    softDisc = u("uSoftDisc");
  }
};

// The cache key is a bare address, which a new mesh can get after an old one dies. The weak owner
// reveals that case, and does not keep the mesh alive. count is the number of indices, not of
// vertices.
struct GpuMesh {
  std::weak_ptr<const Mesh> owner;
  uint64_t revision = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
};

// Follows the same staleness rule as GpuMesh, but a changed texture gets a new GL name where a
// changed mesh keeps its names.
struct GpuTexture {
  std::weak_ptr<const Texture> owner;
  uint64_t revision = 0;
  GLuint id = 0;
};

// glUniform calls write to the program in use, so the matching one must be bound first. An absent
// uniform stops at the location test and is not recorded as sent.
void Uniform(GLint loc, SentVec& sent, Color c) {
  if (loc >= 0 && sent.Changed(c.r, c.g, c.b, c.a)) glUniform4f(loc, c.r, c.g, c.b, c.a);
}
void Uniform(GLint loc, SentMatrix& sent, const Matrix4x4& m) {
  if (loc >= 0 && sent.Changed(m)) glUniformMatrix4fv(loc, 1, GL_FALSE, m.data());
}
void Uniform(GLint loc, SentVec& sent, Vector3 v) {
  if (loc >= 0 && sent.Changed(v.x, v.y, v.z)) glUniform3f(loc, v.x, v.y, v.z);
}
void Uniform(GLint loc, SentVec& sent, float f) {
  if (loc >= 0 && sent.Changed(f)) glUniform1f(loc, f);
}
// Unit numbers are small whole numbers, which a float holds exactly, so SentVec can remember them
// too.
void UniformSampler(GLint loc, SentVec& sent, int unit) {
  if (loc >= 0 && sent.Changed(static_cast<float>(unit))) glUniform1i(loc, unit);
}

}  // namespace

struct GlSceneRenderer::Impl {
  platform::Backend& backend;
  std::string rendererName;
  // While set, Render returns at once and the destructor deletes no GL names. It is cleared after
  // a successful rebuild.
  bool lost = false;
  Program standard, unlit, sky, particles;
  GLuint particleVao = 0, cornerVbo = 0, instanceVbo = 0;
  // Counted in bytes, unlike the mesh capacity below.
  size_t instanceCapacity = 0;
  // Every mesh's vertex array reads its instances from here; each batch writes its own.
  GLuint meshInstanceVbo = 0;
  size_t meshInstanceCapacity = 0;  // in instances
  // Entries stay after their asset dies until Prune removes them or Release clears the map.
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<const Texture*, GpuTexture> textures;
  MeshBatches batches;
  // Scratch space for one particle system at a time; clearing it keeps its memory for the next.
  std::vector<float> instanceData;
  std::vector<Camera*> cameras;
  // stats is filled during a frame and last holds the latest finished one, so a reader does not
  // see half-counted figures.
  RenderFrameStats stats, last;
  // CPU data, made at the first sky draw. It outlives Release, and Upload gives it new GL objects
  // afterwards.
  std::shared_ptr<Mesh> skyCube;
  // Shown when no camera draws: a moving marker, so a running loop never looks like a dead window.
  std::unique_ptr<GlFrameView> noCamera;
  long long frame = 0;
  gl::FrameErrorCheck frameErrors;
  // Whole-run figures, logged when the renderer goes away (the bench reads them).
  long long drawnFrames = 0, totalDrawCalls = 0, totalStateCalls = 0;
  double renderSeconds = 0, frameSeconds = 0;
  std::chrono::steady_clock::time_point lastRender{};

  explicit Impl(platform::Backend& b) : backend(b) {}

  // Expects the state of a new Impl or one just released: it overwrites the stored names without
  // deleting them. If the programs fail to build, it returns before making any buffer.
  bool Build(std::string& error) {
    const std::string standardFs = Fragment(kStandardFragmentBody), unlitFs = Fragment(kUnlitFragmentBody);
    const gl::ProgramSource sources[] = {{kMeshVertex, standardFs.c_str(), "Standard"},
                                         {kMeshVertex, unlitFs.c_str(), "Unlit"},
                                         {kSkyVertex, kSkyFragment, "Skybox/CubeBlend"},
                                         {kParticleVertex, kParticleFragment, "Particles/Additive"}};
    // Has to keep the order of sources, since ids are matched to programs by index.
    Program* programs[] = {&standard, &unlit, &sky, &particles};
    GLuint ids[4] = {};
    if (!gl::BuildPrograms(sources, 4, ids, error)) return false;
    for (int i = 0; i < 4; ++i) {
      programs[i]->id = ids[i];
      programs[i]->Locate();
    }
    // Two triangles make the quad, six corners drawn without an index buffer.
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &particleVao);
    glBindVertexArray(particleVao);
    glGenBuffers(1, &cornerVbo);
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glEnableVertexAttribArray(1);
    // Eight floats per particle, a stride of 32 bytes: position and size first, then colour from
    // byte 16. DrawParticles packs its data in this order.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    // A divisor of 1 moves on once per particle. The corner attribute keeps 0 and runs through its
    // six vertices for each one.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);
    // The particle buffer has a name but no storage yet; zero makes the first non-empty system
    // allocate it.
    instanceCapacity = 0;
    // Never empty, so a vertex array's instance attributes always point at storage.
    glGenBuffers(1, &meshInstanceVbo);
    GrowMeshInstances(64);
    return gl::CheckErrors("scene renderer set-up");
  }

  // Pass true while the context is alive and false when its names are already gone. Either way the
  // fields end up as Build expects them.
  void Release(bool deleteNames) {
    if (deleteNames) {
      for (Program* p : {&standard, &unlit, &sky, &particles})
        if (p->id) glDeleteProgram(p->id);
      for (auto& [k, m] : meshes) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
      }
      for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
      if (particleVao) glDeleteVertexArrays(1, &particleVao);
      if (cornerVbo) glDeleteBuffers(1, &cornerVbo);
      if (instanceVbo) glDeleteBuffers(1, &instanceVbo);
      if (meshInstanceVbo) glDeleteBuffers(1, &meshInstanceVbo);
    }
    // Told to forget its objects before it is destroyed, because there is no longer a context to
    // delete them in.
    if (!deleteNames && noCamera) noCamera->ForgetGpuObjects();
    noCamera.reset();
    // Also drops the remembered uniform values, so the next programs receive all of theirs.
    standard = unlit = sky = particles = Program{};
    meshes.clear();
    textures.clear();
    particleVao = cornerVbo = instanceVbo = meshInstanceVbo = 0;
    // Without this, GrowMeshInstances would think the next, still empty buffer was large enough
    // and allocate nothing.
    instanceCapacity = meshInstanceCapacity = 0;
  }

  // Leaves the instance buffer bound to GL_ARRAY_BUFFER.
  void GrowMeshInstances(size_t n) {
    // Bound before the size test, because DrawList writes to this binding even when no growth is
    // needed.
    glBindBuffer(GL_ARRAY_BUFFER, meshInstanceVbo);
    if (n <= meshInstanceCapacity) return;
    // At least doubles, so a slowly rising count does not reallocate each time: from 64, a request
    // for 100 gives 128, and one for 300 gives 300.
    meshInstanceCapacity = std::max(n, meshInstanceCapacity * 2);
    // New storage under the same buffer name keeps existing vertex arrays valid. The old contents
    // are lost, which is fine because a batch writes its instances just before its draw.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(meshInstanceCapacity * sizeof(MeshInstance)), nullptr,
                 GL_STREAM_DRAW);
  }

  // Takes a non-null mesh. The returned pointer stays good while other meshes are added, since
  // unordered_map does not move its elements, but not past Prune or Release.
  GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh) {
    GpuMesh& g = meshes[mesh.get()];
    // An expired owner matters even when the revision matches: a new mesh at a dead one's address
    // may well have the same revision.
    if (g.vao && g.revision == mesh->revision() && !g.owner.expired()) return &g;
    // A changed mesh refills its existing objects, so its vertex array name stays the same.
    // DrawList therefore has to watch the upload counter as well as the name.
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
    }
    g.owner = mesh;
    g.revision = mesh->revision();
    size_t n = mesh->positions.size();
    std::vector<float> v(n * 8);
    for (size_t i = 0; i < n; ++i) {
      Vector3 p = mesh->positions[i];
      // Normals and texture coordinates may be shorter than positions; the gaps get an up normal
      // and a default coordinate, not a read past the end.
      Vector3 nn = i < mesh->normals.size() ? mesh->normals[i] : Vector3::up();
      Vector2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : Vector2{};
      float* d = &v[i * 8];
      // Interleaved as 8 floats, or 32 bytes: position at byte 0, normal at 12, texture coordinate
      // at 24. The attribute pointers below use the same numbers.
      d[0] = p.x, d[1] = p.y, d[2] = p.z, d[3] = nn.x, d[4] = nn.y, d[5] = nn.z, d[6] = uv.x, d[7] = uv.y;
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    // The index buffer binding is stored in the vertex array, so this has to come after g.vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
    // glVertexAttribPointer records the buffer bound at that moment. From here the attributes read
    // the shared instance buffer, not this mesh's vertices.
    glBindBuffer(GL_ARRAY_BUFFER, meshInstanceVbo);
    auto instanced = [](GLuint loc, GLint size, size_t offset) {
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, size, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), reinterpret_cast<void*>(offset));
      glVertexAttribDivisor(loc, 1);
    };
    // A mat4 attribute takes four locations, one per column: 3 to 6, 16 bytes apart.
    for (GLuint c = 0; c < 4; ++c) instanced(3 + c, 4, offsetof(MeshInstance, model) + c * 4 * sizeof(float));
    // The mat3 takes locations 7 to 9. Its columns are read as three floats each, 12 bytes apart,
    // with no padding.
    for (GLuint c = 0; c < 3; ++c) instanced(7 + c, 3, offsetof(MeshInstance, normal) + c * 3 * sizeof(float));
    instanced(10, 4, offsetof(MeshInstance, color));
    instanced(11, 4, offsetof(MeshInstance, emission));
    instanced(12, 4, offsetof(MeshInstance, st));
    // Unbound so that a later index buffer binding cannot alter this mesh's vertex array.
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(mesh->indices.size());
    ++stats.meshUploads;
    return &g;
  }

  // Returns a GL name without promising that it is bound. An upload changes the binding on the
  // active unit, so callers choose the unit first and bind the result themselves.
  GLuint TextureName(const std::shared_ptr<Texture>& tex) {
    GpuTexture& g = textures[tex.get()];
    if (g.id && g.revision == tex->revision() && !g.owner.expired()) return g.id;
    if (g.id) glDeleteTextures(1, &g.id);
    g.owner = tex;
    g.revision = tex->revision();
    // DrawList compares this counter before and after the call to notice that an upload disturbed
    // the binding.
    ++stats.textureUploads;
    if (auto* t2 = dynamic_cast<const Texture2D*>(tex.get())) {
      g.id = gl::UploadTexture(t2->width(), t2->height(), t2->pixels().data(), t2->mipmaps, t2->repeat);
    } else if (auto* cube = dynamic_cast<const Cubemap*>(tex.get())) {
      glGenTextures(1, &g.id);
      glBindTexture(GL_TEXTURE_CUBE_MAP, g.id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      // The face number is added to the positive X target, so faces have to be stored in GL order:
      // +X, -X, +Y, -Y, +Z, -Z.
      for (int f = 0; f < 6; ++f)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, cube->size(), cube->size(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, cube->faces()[f].data());
      // Just level 0 is filled. The default minifying filter expects mipmaps and would leave the
      // texture incomplete.
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    }
    return g.id;
  }

  // Drops GL objects of assets nobody holds any more.
  void Prune() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.owner.expired()) {
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        glDeleteVertexArrays(1, &it->second.vao);
        // erase returns the next entry, so the loop moves on without touching the removed one.
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.owner.expired()) {
        glDeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  struct CameraState {
    Matrix4x4 view, proj, viewProj;
    Vector3 position;
  };

  // Runs at the first batch of a list and when the program changes. Values the program already
  // holds are skipped, so coming back to it costs little more than the switch.
  void BindFrameUniforms(Program& p, const CameraState& cs) {
    glUseProgram(p.id);
    ++stats.programSwitches;
    Uniform(p.viewProj, p.viewProjSent, cs.viewProj);
    Uniform(p.cameraPos, p.cameraPosSent, cs.position);
    Light* light = Light::Main();
    // With no main light the colour is black, so just ambient and emission remain. The direction
    // still has to have length, and down is used.
    Vector3 dir = light ? light->direction() : Vector3{0, -1, 0};
    Color lc = light ? light->color * light->intensity : Color::black();
    Uniform(p.lightDir, p.lightDirSent, dir);
    Uniform(p.lightColor, p.lightColorSent, Vector3{lc.r, lc.g, lc.b});
    Color a = RenderSettings::ambientLight;
    Uniform(p.ambient, p.ambientSent, Vector3{a.r, a.g, a.b});
    Uniform(p.fogColor, p.fogColorSent, RenderSettings::fogColor);
    // The enum's numbers go straight to the shader and have to match the modes listed beside uFog;
    // 0 stands for fog switched off.
    const float fogMode = RenderSettings::fog ? static_cast<float>(RenderSettings::fogMode) : 0.0f;
    if (p.fog >= 0 && p.fogSent.Changed(fogMode, RenderSettings::fogDensity, RenderSettings::fogStartDistance,
                                        RenderSettings::fogEndDistance))
      glUniform4f(p.fog, fogMode, RenderSettings::fogDensity, RenderSettings::fogStartDistance,
                  RenderSettings::fogEndDistance);
    UniformSampler(p.mainTex, p.mainTexSent, 0);
  }

  // One instanced draw per batch. Texture and vertex array go only when they change: each
  // WebGL call costs the page's frame.
  void DrawList(const std::vector<MeshBatch>& list, const CameraState& cs) {
    if (list.empty()) return;
    Program* current = nullptr;
    // Nothing is known bound at a list's start (a failed upload's name 0 still binds).
    constexpr GLuint kUnknown = ~0u;
    GLuint boundTexture = kUnknown, boundVao = kUnknown;
    // Batches index into this shared array through first and count, so nothing may collect again
    // while the list is being drawn.
    const MeshInstance* instances = batches.instances().data();
    // Sized once for the largest batch, so no reallocation is needed inside the loop. This also
    // binds the buffer that glBufferSubData writes to.
    GrowMeshInstances(batches.largestBatch());
    // Every material binds on unit 0 (the sky, drawn between lists, leaves it active).
    glActiveTexture(GL_TEXTURE0);
    for (const MeshBatch& b : list) {
      Program& p = b.program == EMeshProgram::Unlit ? unlit : standard;
      if (&p != current) {
        BindFrameUniforms(p, cs);
        current = &p;
      }
      const int texUploads = stats.textureUploads;
      GLuint name = TextureName(b.texture ? *b.texture : Texture2D::white());
      // An upload binds the texture it makes (and may reuse a freed name).
      if (name != boundTexture || stats.textureUploads != texUploads) {
        glBindTexture(GL_TEXTURE_2D, name);
        boundTexture = name;
        ++stats.textureBinds;
      }
      const int meshUploads = stats.meshUploads;
      GpuMesh* g = Upload(*b.mesh);
      // An upload binds its vertex array and then none, and leaves its own buffer bound.
      if (stats.meshUploads != meshUploads) glBindBuffer(GL_ARRAY_BUFFER, meshInstanceVbo);
      if (g->vao != boundVao || stats.meshUploads != meshUploads) {
        glBindVertexArray(g->vao);
        boundVao = g->vao;
        ++stats.vertexArrayBinds;
      }
      // Each batch starts at byte 0 of the buffer, so the attribute offsets recorded in the vertex
      // arrays fit them all.
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(b.count * sizeof(MeshInstance)), instances + b.first);
      ++stats.instanceUploads;
      glDrawElementsInstanced(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
      ++stats.drawCalls;
      stats.meshesDrawn += static_cast<int>(b.count);
    }
    // Leaves no vertex array bound, so buffer work after the list cannot change the last mesh.
    glBindVertexArray(0);
  }

  // Leaves the cleared background as it is when there is no sky material, its shader is of another
  // kind, or it holds no usable cube map.
  void DrawSky(const CameraState& cs) {
    auto& mat = RenderSettings::skybox;
    if (!mat || mat->shader().kind != EShaderKind::SkyboxCubeBlend) return;
    auto a = mat->GetTexture("_Cube");
    auto b = mat->GetTexture("_CubeNext");
    // A missing map leaves the other one (or, with neither, the plain clear colour).
    if (!b || !dynamic_cast<Cubemap*>(b.get())) b = nullptr;
    // With just "_CubeNext" present, both samplers end up on that map; with just "_Cube", the
    // later line copies it the other way.
    if (!a || !dynamic_cast<Cubemap*>(a.get())) a = b;
    if (!a) return;
    if (!b) b = a;
    if (!skyCube) skyCube = Mesh::Cube();
    glUseProgram(sky.id);
    ++stats.programSwitches;
    Uniform(sky.viewProj, sky.viewProjSent, cs.proj * RotationOnly(cs.view));
    // "_Rotation" is a matrix from the sky box controller, or degrees about y in a plain material.
    Matrix4x4 rot = mat->HasMatrix("_Rotation") ? mat->GetMatrix("_Rotation")
                                                : Matrix4x4::TRS(Vector3{}, Quaternion::Euler(0, mat->GetFloat("_Rotation"), 0),
                                                                 Vector3{1, 1, 1});
    Uniform(sky.rotation, sky.rotationSent, rot);
    Uniform(sky.blend, sky.blendSent, mat->GetFloat("_Blend"));
    Uniform(sky.tint, sky.tintSent,
            mat->HasProperty("_Color")  ? mat->GetColor("_Color")
            : mat->HasProperty("_Tint") ? mat->GetColor("_Tint")
                                        : Color::white());
    Uniform(sky.exposure, sky.exposureSent, mat->HasProperty("_Exposure") ? mat->GetFloat("_Exposure") : 1.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, TextureName(a));
    UniformSampler(sky.cube, sky.cubeSent, 0);
    // The unit is chosen before TextureName runs, as an upload binds on the active unit. Uploading
    // the second map on unit 0 would displace the first.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, TextureName(b));
    UniformSampler(sky.cubeNext, sky.cubeNextSent, 1);
    glActiveTexture(GL_TEXTURE0);
    GpuMesh* g = Upload(skyCube);
    // The sky is tested against depth but does not write it, so it fills just the pixels the
    // opaque meshes left open.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    // Seen from inside the cube: its faces wind the other way.
    glCullFace(GL_FRONT);
    glBindVertexArray(g->vao);
    glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    // Puts back the baseline from RenderCamera, which the transparent meshes drawn next depend on.
    glCullFace(GL_BACK);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    ++stats.drawCalls;
  }

  // Adding colours gives the same sum in any order, so the particles are not sorted. They are
  // hidden by nearer meshes but write no depth, and so do not hide one another.
  void DrawParticles(const CameraState& cs) {
    const auto& systems = batches.particleSystems();
    if (systems.empty()) return;
    glUseProgram(particles.id);
    ++stats.programSwitches;
    Uniform(particles.view, particles.viewSent, cs.view);
    Uniform(particles.proj, particles.projSent, cs.proj);
    UniformSampler(particles.mainTex, particles.mainTexSent, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (ParticleSystem* ps : systems) {
      const auto& list = ps->particles();
      if (list.empty()) continue;
      instanceData.clear();
      for (const Particle& pt : list) {
        Vector3 w = ps->WorldPosition(pt);
        instanceData.insert(instanceData.end(),
                            {w.x, w.y, w.z, pt.size, pt.color.r, pt.color.g, pt.color.b, pt.color.a});
      }
      size_t bytes = instanceData.size() * sizeof(float);
      // One buffer serves all systems in turn. It grows to the larger of the need and twice its
      // size; otherwise the storage is reused and overwritten from the start.
      if (bytes > instanceCapacity) {
        instanceCapacity = std::max(bytes, instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
      }
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceData.data());
      Material* m = ps->sharedMaterial().get();
      // "_TintColor" wins when the material has it, then "_Color"; a system without a material is
      // drawn in white.
      Uniform(particles.tint, particles.tintSent,
              m && m->HasProperty("_TintColor") ? m->GetColor("_TintColor")
              : m                               ? m->GetColor("_Color")
                                                : Color::white());
      auto tex = m ? m->GetTexture("_MainTex") : nullptr;
      // No texture, or one that is not 2D, gives a plain white texture shaped by the soft disc.
      bool textured = tex && dynamic_cast<Texture2D*>(tex.get());
      Uniform(particles.softDisc, particles.softDiscSent, textured ? 0.0f : 1.0f);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, TextureName(textured ? tex : Texture2D::white()));
      glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(list.size()));
      ++stats.drawCalls;
      stats.particlesDrawn += static_cast<int>(list.size());
    }
    // Restores culling, depth writes and blending for whatever is drawn next.
    glBindVertexArray(0);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  void RenderCamera(Camera* cam, int w, int h) {
    // The rectangle is in fractions of the drawable, cut down to whole pixels: x = 0.5 on a width
    // of 1281 starts at 640.
    int vx = static_cast<int>(cam->rect.x * w), vy = static_cast<int>(cam->rect.y * h);
    // A very small rectangle still gets one pixel in each direction.
    int vw = std::max(1, static_cast<int>(cam->rect.width * w)),
        vh = std::max(1, static_cast<int>(cam->rect.height * h));
    glViewport(vx, vy, vw, vh);
    // glClear ignores the viewport but obeys the scissor, so without this one camera's clear would
    // wipe the others' areas.
    glScissor(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    // Comes before the matrices are read, so changes made to the camera during this call count in
    // the same frame.
    cam->SendPreRender();
    CameraState cs;
    cs.view = cam->worldToCameraMatrix();
    cs.proj = cam->projectionMatrix();
    cs.viewProj = cs.proj * cs.view;
    cs.position = cam->transform()->position();
    GLbitfield clear = 0;
    switch (cam->clearFlags) {
      case ECameraClearFlags::Skybox:
      case ECameraClearFlags::SolidColor: {
        // With fog on, a sky camera clears to the fog colour, which stays visible if DrawSky finds
        // nothing to draw.
        Color bg = cam->clearFlags == ECameraClearFlags::Skybox && RenderSettings::fog ? RenderSettings::fogColor
                                                                                       : cam->backgroundColor;
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
        break;
      }
      case ECameraClearFlags::Depth:
        clear = GL_DEPTH_BUFFER_BIT;
        break;
      case ECameraClearFlags::Nothing:
        break;
    }
    // glClear leaves depth untouched while depth writes are off.
    glDepthMask(GL_TRUE);
    if (clear) glClear(clear);
    // The baseline is set anew for each camera, partly because the no-camera view is drawn with
    // depth test and culling switched off.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Left-handed world and left-handed clip space: front faces stay clockwise on screen.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    // Replaces the lists for this camera, so it has to come before the draws that read them.
    batches.Collect(*cam);
    DrawList(batches.opaque(), cs);
    // Drawn after the opaque meshes to save shading covered pixels, and before the transparent
    // ones so they can blend over it.
    if (cam->clearFlags == ECameraClearFlags::Skybox) DrawSky(cs);
    if (!batches.transparent().empty()) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // Transparent surfaces test depth but do not write it, so one does not cut out another
      // behind it.
      glDepthMask(GL_FALSE);
      DrawList(batches.transparent(), cs);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }
    DrawParticles(cs);
    glDisable(GL_SCISSOR_TEST);
    cam->SendPostRender();
    // A total of zero after the camera loop is what brings up the no-camera view.
    ++stats.cameras;
  }

  void Render() {
    if (lost) return;
    auto start = std::chrono::steady_clock::now();
    // Adds the time since the previous call's start, so the first drawn frame contributes no
    // interval.
    if (drawnFrames > 0) frameSeconds += std::chrono::duration<double>(start - lastRender).count();
    lastRender = start;
    stats = {};
    int w = 0, h = 0;
    backend.DrawableSize(w, h);
    // With no drawable area nothing is drawn or counted, and last keeps the figures of the frame
    // before.
    if (w <= 0 || h <= 0) return;
    if (RenderSettings::SceneCovered()) {
      // Every pixel is the cover's: no camera draws (a slow phone's start-up frames are
      // spent under the loading screen), the view is only cleared for it.
      glViewport(0, 0, w, h);
      glDisable(GL_SCISSOR_TEST);
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      // Covered frames count towards the averages with no draw calls, which lowers the per-frame
      // figures in the summary.
      ++drawnFrames;
      renderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      last = stats;
      return;
    }
    Camera::AllCameras(cameras);
    for (Camera* cam : cameras)
      if (cam->isActiveAndEnabled()) RenderCamera(cam, w, h);
    if (stats.cameras == 0) {
      // Kept once made, even if Init fails, so the error is not logged again each frame.
      if (!noCamera) {
        noCamera = std::make_unique<GlFrameView>(backend);
        std::string error;
        if (!noCamera->Init(error)) Log::Error("Render: no-camera view: " + error);
      }
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_CULL_FACE);
      noCamera->Render();
      ++stats.drawCalls;
    }
    // Checking all cached assets is spread out: at 60 frames a second this comes about every ten
    // seconds. Until then, GL objects of dead assets stay allocated.
    if (++frame % 600 == 0) Prune();
    frameErrors("scene renderer");
    last = stats;
    ++drawnFrames;
    totalDrawCalls += stats.drawCalls;
    // Covers the calls made by the mesh lists; program switches and uniforms are not in this sum.
    totalStateCalls += stats.textureBinds + stats.vertexArrayBinds + stats.instanceUploads;
    renderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  void LogSummary() const {
    // Also guards the divisions below against zero frames.
    if (drawnFrames == 0) return;
    char line[256];
    std::snprintf(line, sizeof line,
                  "Render: frames=%lld draw_calls_per_frame=%.1f mesh_state_calls_per_frame=%.1f render_cpu_ms=%.3f frame_interval_ms=%.3f",
                  drawnFrames, static_cast<double>(totalDrawCalls) / drawnFrames,
                  static_cast<double>(totalStateCalls) / drawnFrames, renderSeconds * 1000.0 / drawnFrames,
                  drawnFrames > 1 ? frameSeconds * 1000.0 / (drawnFrames - 1) : 0.0);
    Log::Info(line);
  }
};

// Makes no GL calls, so it can run before a context exists; Init needs a current one.
GlSceneRenderer::GlSceneRenderer(platform::Backend& backend) : impl_(std::make_unique<Impl>(backend)) {}

// The context has to be current here unless it was lost, because the GL names are deleted.
GlSceneRenderer::~GlSceneRenderer() {
  impl_->LogSummary();
  if (!impl_->lost) impl_->Release(true);
}

bool GlSceneRenderer::Init(std::string& error) {
  // glGetString can return null, in which case the name stays empty.
  if (const GLubyte* r = glGetString(GL_RENDERER)) impl_->rendererName = reinterpret_cast<const char*>(r);
  if (!impl_->Build(error)) return false;
  GraphicsTier tier = FrameSettings::TierForRenderer(impl_->rendererName);
  FrameSettings::SetGraphicsTier(tier);
  Log::Info("Render: " + impl_->rendererName + ", graphics " + FrameSettings::GraphicsTierName(tier));
  return true;
}

// A loss pauses drawing and a restore builds the shared objects again. Meshes and textures are not
// uploaded here but come back one by one as draws ask for them.
void GlSceneRenderer::OnPlatformEvent(const platform::PlatformEvent& e) {
  using T = platform::PlatformEvent::Type;
  if (e.type == T::ContextLost) {
    Log::Warning("Render: graphics context lost; drawing paused");
    // The names died with the context: forget them without deleting.
    impl_->Release(false);
    impl_->lost = true;
  } else if (e.type == T::ContextRestored) {
    // Forgetting again makes a restore work even if no loss was reported first; old names mean
    // nothing in the new context.
    impl_->Release(false);
    std::string error;
    if (!impl_->Build(error)) {
      Log::Error("Render: cannot rebuild after the context came back: " + error);
      return;
    }
    // Reached after a successful rebuild. If that fails, drawing stays paused.
    impl_->lost = false;
    Log::Info("Render: graphics context restored; GPU objects rebuilt from the loaded assets");
  }
}

// The context is still alive here, so the names are deleted, unlike after a real loss.
void GlSceneRenderer::ForgetGpuObjects() {
  impl_->Release(true);
  std::string error;
  if (!impl_->Build(error)) Log::Error("Render: rebuild failed: " + error);
}

void GlSceneRenderer::Render() { impl_->Render(); }
// Refers to the stored figures, which a later Render overwrites; copy them to compare frames.
const RenderFrameStats& GlSceneRenderer::lastFrame() const { return impl_->last; }
const std::string& GlSceneRenderer::rendererName() const { return impl_->rendererName; }
bool GlSceneRenderer::contextLost() const { return impl_->lost; }

}  // namespace sg
