// Triangle meshes: primitives made in code and a JSON format (positions,
// normals, uvs, indices). Meshes are shared assets; the GL renderer uploads
// each once and again after the context is recreated.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/resources/resources.h"
#include "engine/scene/component.h"

namespace sg {

class FieldReader;

class Mesh : public Asset {
 public:
  static std::vector<std::string> Extensions() { return {".json"}; }
  static std::shared_ptr<Mesh> LoadFile(const std::string& file, std::string& error);
  // Parses the JSON mesh format; null with the reason on bad data.
  static std::shared_ptr<Mesh> FromJsonText(const std::string& text, std::string& error);

  // Unit-sized primitives centred on the origin (the capsule is 2 high, radius 0.5).
  static std::shared_ptr<Mesh> Cube();
  static std::shared_ptr<Mesh> Sphere(int segments = 24, int rings = 16);
  static std::shared_ptr<Mesh> Plane();  // 10 x 10 on the xz plane, facing +y
  static std::shared_ptr<Mesh> Quad();   // 1 x 1 on the xy plane, facing -z (towards a default camera)
  static std::shared_ptr<Mesh> Cylinder(int segments = 24);
  static std::shared_ptr<Mesh> Capsule(int segments = 24, int rings = 8);
  // "Cube", "Sphere", "Plane", "Quad", "Cylinder", "Capsule": one shared mesh each; null for other names.
  static std::shared_ptr<Mesh> Primitive(const std::string& name);

  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<uint32_t> indices;

  // Checks the arrays agree; the reason in `error` when not.
  bool Validate(std::string& error) const;
  void RecalculateNormals();
  // Bumped by callers that edit the arrays so the renderer uploads them again.
  void MarkChanged() { ++revision_; }
  uint64_t revision() const { return revision_; }
  // Axis-aligned bounds in mesh space.
  Vector3 boundsMin() const;
  Vector3 boundsMax() const;

 private:
  uint64_t revision_ = 1;
};

// The mesh an object draws: a resource path ("Meshes/Rock") or a primitive name.
class MeshFilter : public Component {
 public:
  std::string meshName;

  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  std::shared_ptr<Mesh> mesh_;
};

}  // namespace sg
