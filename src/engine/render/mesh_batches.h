// What one camera draws of the meshes, grouped for instanced drawing: a run of draws that
// share a program, a mesh and a texture becomes one batch, each draw an instance carrying
// its own matrices, colour, emission and tiling. The track's blocks and the gems, each with
// its own material copy, so become a handful of draws. Opaque draws are sorted so such
// draws are neighbours; transparent ones keep their back-to-front order and only
// neighbours batch, so blending sees the same order. No GL here: the tests read it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace sg {

class Camera;
class ParticleSystem;
class Transform;

// One instance as the vertex shader reads it (column-major, as GL takes matrices).
struct MeshInstance {
  float model[16];
  float normal[9];  // inverse transpose of the model's 3x3
  float color[4];
  float emission[4];
  float st[4];  // _MainTex tiling and offset
};
static_assert(sizeof(MeshInstance) == 37 * sizeof(float));

// The two mesh programs: Standard (lit) and Unlit (Unlit/Color, UI/Default).
enum class EMeshProgram : uint8_t { Standard, Unlit };
EMeshProgram MeshProgramFor(EShaderKind kind);

struct MeshBatch {
  const std::shared_ptr<Mesh>* mesh;        // the filter's own pointer, alive for the frame
  const std::shared_ptr<Texture>* texture;  // the material's 2D texture; null draws white
  EMeshProgram program;
  uint32_t first, count;  // instances()[first, first + count)
};

// The normal matrix of `model`. A rotation with one scale on all axes (most of the scene)
// needs no inverse: it is the matrix itself over the squared scale.
void NormalMatrix(const Matrix4x4& model, float out[9]);

class MeshBatches {
 public:
  // Gathers the active renderers the camera sees (particle systems apart), sorts and groups them.
  void Collect(const Camera& cam);

  const std::vector<MeshBatch>& opaque() const { return opaque_; }
  const std::vector<MeshBatch>& transparent() const { return transparent_; }
  const std::vector<MeshInstance>& instances() const { return instances_; }
  const std::vector<ParticleSystem*>& particleSystems() const { return systems_; }
  // The most instances in one batch (the renderer sizes its instance buffer by it).
  uint32_t largestBatch() const { return largest_; }

 private:
  struct Item {
    const std::shared_ptr<Mesh>* mesh;
    const Material* material;
    const std::shared_ptr<Texture>* texture;
    Transform* transform;
    EMeshProgram program;
    int queue;
    int order;
    float depth;
    uint32_t seq;
  };
  void Group(std::vector<Item>& items, std::vector<MeshBatch>& out);

  std::vector<Item> opaqueItems_, transparentItems_;
  std::vector<MeshBatch> opaque_, transparent_;
  std::vector<MeshInstance> instances_;
  std::vector<ParticleSystem*> systems_;
  uint32_t largest_ = 0;
};

}  // namespace sg
