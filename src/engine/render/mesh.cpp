/*
 * Builds the primitive meshes in code, parses meshes from JSON, and checks or completes their
 * arrays. The primitives append vertices and triangles through a Builder, using Face for flat
 * quads, Revolve for round sides and Cap for discs. Loaded data goes through FromJsonText, which
 * validates it before computing missing normals. MeshFilter turns a name into a mesh by trying the
 * cached primitives first and the resources after that. Front faces are clockwise throughout, and
 * the normals depend on that order.
 */
#include "engine/render/mesh.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"

namespace sg {

namespace {

struct Builder {
  std::shared_ptr<Mesh> m = std::make_shared<Mesh>();
  // The three arrays grow together, so the returned index is valid in each of them.
  uint32_t Vertex(Vector3 p, Vector3 n, Vector2 uv) {
    m->positions.push_back(p);
    m->normals.push_back(n);
    m->uvs.push_back(uv);
    return static_cast<uint32_t>(m->positions.size() - 1);
  }
  // Clockwise seen from the front: the renderer culls counter-clockwise faces
  // because the world is left-handed.
  void Tri(uint32_t a, uint32_t b, uint32_t c) { m->indices.insert(m->indices.end(), {a, b, c}); }
};

// Quad with corners a (uv 0,0), b (1,0), c (1,1), d (0,1), seen from the front going a→d→c→b.
void Face(Builder& b, Vector3 origin, Vector3 right, Vector3 up, Vector3 normal) {
  // Each face gets four vertices of its own, so neighbouring faces can meet at a hard edge with
  // different normals. The cross product of up and right has to point along the normal, or the
  // quad is culled from its front.
  uint32_t i0 = b.Vertex(origin, normal, {0, 0});
  uint32_t i1 = b.Vertex(origin + right, normal, {1, 0});
  uint32_t i2 = b.Vertex(origin + right + up, normal, {1, 1});
  uint32_t i3 = b.Vertex(origin + up, normal, {0, 1});
  b.Tri(i0, i3, i2);
  b.Tri(i0, i2, i1);
}

// A latitude/longitude body of revolution around y; radius(v) and height(v) for v in [0, 1].
template <class R, class H, class N>
void Revolve(Builder& b, int segments, int rings, R radius, H height, N normal) {
  // Indices start from the current vertex count, so a surface can be added to a mesh that already
  // has vertices.
  uint32_t base = static_cast<uint32_t>(b.m->positions.size());
  for (int r = 0; r <= rings; ++r) {
    float v = static_cast<float>(r) / rings;
    // The loop includes s == segments, repeating the first column's position with u = 1 so the
    // texture does not run backwards across the seam. With 24 segments each ring has 25 vertices.
    for (int s = 0; s <= segments; ++s) {
      float u = static_cast<float>(s) / segments;
      float a = u * 2.0f * Mathf::PI;
      Vector3 dir{std::sin(a), 0, std::cos(a)};
      float rad = radius(v);
      b.Vertex({dir.x * rad, height(v), dir.z * rad}, normal(v, dir), {u, v});
    }
  }
  uint32_t row = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // i0 and i1 are neighbours on the lower ring, i2 and i3 the ones above them. With 24
      // segments, r = 1 and s = 2 give base + 27, 28, 52 and 53.
      uint32_t i0 = base + r * row + s, i1 = i0 + 1, i2 = i0 + row, i3 = i2 + 1;
      // This order faces outwards only while height rises with v; a profile running downwards
      // would turn the surface inside out. Where a ring shrinks to a pole, one triangle of each
      // pair has practically no area.
      b.Tri(i0, i3, i2);
      b.Tri(i0, i1, i3);
    }
}

// The disc has its own rim vertices instead of sharing the side's, because its normals point along
// y while the side's point outwards. The texture coordinates trace a circle of radius 0.5 around
// (0.5, 0.5).
void Cap(Builder& b, int segments, float y, float radius, bool top) {
  Vector3 n = top ? Vector3::up() : Vector3::down();
  uint32_t centre = b.Vertex({0, y, 0}, n, {0.5f, 0.5f});
  uint32_t first = static_cast<uint32_t>(b.m->positions.size());
  for (int s = 0; s <= segments; ++s) {
    float a = static_cast<float>(s) / segments * 2.0f * Mathf::PI;
    b.Vertex({std::sin(a) * radius, y, std::cos(a) * radius}, n,
             {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
  }
  for (int s = 0; s < segments; ++s) {
    // The rim runs from +z towards +x, which is clockwise seen from above, so the bottom disc
    // swaps the last two corners to face down.
    if (top)
      b.Tri(centre, first + s, first + s + 1);
    else
      b.Tri(centre, first + s + 1, first + s);
  }
}

}  // namespace

// Corners are not shared between faces, which gives 24 vertices and 36 indices. For each face,
// right and up are chosen so that up cross right gives the outward normal.
std::shared_ptr<Mesh> Mesh::Cube() {
  Builder b;
  const float h = 0.5f;
  Face(b, {-h, -h, -h}, {1, 0, 0}, {0, 1, 0}, Vector3::back());    // -z
  Face(b, {h, -h, h}, {-1, 0, 0}, {0, 1, 0}, Vector3::forward());  // +z
  Face(b, {h, -h, -h}, {0, 0, 1}, {0, 1, 0}, Vector3::right());    // +x
  Face(b, {-h, -h, h}, {0, 0, -1}, {0, 1, 0}, Vector3::left());    // -x
  Face(b, {-h, h, -h}, {1, 0, 0}, {0, 0, 1}, Vector3::up());       // +y
  Face(b, {-h, -h, h}, {1, 0, 0}, {0, 0, -1}, Vector3::down());    // -y
  return b.m;
}

std::shared_ptr<Mesh> Mesh::Sphere(int segments, int rings) {
  Builder b;
  // Maps v to a latitude from -90 to 90 degrees: v = 0 is the bottom pole, and v = 0.5 is the
  // equator with radius 0.5 and height 0.
  auto angle = [](float v) { return (v - 0.5f) * Mathf::PI; };
  Revolve(
      b, segments, rings, [&](float v) { return 0.5f * std::cos(angle(v)); },
      [&](float v) { return 0.5f * std::sin(angle(v)); },
      [&](float v, Vector3 d) {
        return Vector3{d.x * std::cos(angle(v)), std::sin(angle(v)), d.z * std::cos(angle(v))};
      });
  return b.m;
}

std::shared_ptr<Mesh> Mesh::Plane() {
  Builder b;
  Face(b, {-5, 0, -5}, {10, 0, 0}, {0, 0, 10}, Vector3::up());
  return b.m;
}

std::shared_ptr<Mesh> Mesh::Quad() {
  Builder b;
  Face(b, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, Vector3::back());
  return b.m;
}

// A single ring step means v is only 0 or 1, so the side runs from y = -1 to y = 1. Its normals
// are purely horizontal, and the caps close the ends at the same heights and radius.
std::shared_ptr<Mesh> Mesh::Cylinder(int segments) {
  Builder b;
  Revolve(
      b, segments, 1, [](float) { return 0.5f; }, [](float v) { return v * 2.0f - 1.0f; },
      [](float, Vector3 d) { return d; });
  Cap(b, segments, 1.0f, 0.5f, true);
  Cap(b, segments, -1.0f, 0.5f, false);
  return b.m;
}

std::shared_ptr<Mesh> Mesh::Capsule(int segments, int rings) {
  Builder b;
  // Lower hemisphere, then the side, then the upper hemisphere, as one revolved profile.
  int total = rings * 2 + 1;
  // With 8 rings there are 17 steps. Steps 0 to 8 climb the lower hemisphere from y = -1 to -0.5,
  // and steps 9 to 17 the upper one from 0.5 to 1. Steps 8 and 9 both have radius 0.5, so the band
  // between them is the straight side.
  auto profile = [&](float v, float& radius, float& y, float& ny) {
    // v comes from a float division, so v * total can land just under a whole number; truncating
    // could then pick the step before.
    int step = static_cast<int>(std::round(v * total));
    if (step <= rings) {
      float a = (static_cast<float>(step) / rings - 1.0f) * Mathf::PI * 0.5f;
      radius = 0.5f * std::cos(a);
      y = -0.5f + 0.5f * std::sin(a);
      ny = std::sin(a);
    } else {
      float a = (static_cast<float>(step - rings - 1) / rings) * Mathf::PI * 0.5f;
      radius = 0.5f * std::cos(a);
      y = 0.5f + 0.5f * std::sin(a);
      ny = std::sin(a);
    }
  };
  Revolve(
      b, segments, total,
      [&](float v) {
        float r, y, n;
        profile(v, r, y, n);
        return r;
      },
      [&](float v) {
        float r, y, n;
        profile(v, r, y, n);
        return y;
      },
      [&](float v, Vector3 d) {
        float r, y, n;
        profile(v, r, y, n);
        // Rounding could push n * n slightly above 1 at the poles, and the clamp keeps the square
        // root from giving NaN.
        float c = std::sqrt(std::max(0.0f, 1.0f - n * n));
        return Vector3{d.x * c, n, d.z * c};
      });
  return b.m;
}

std::shared_ptr<Mesh> Mesh::Primitive(const std::string& name) {
  struct Entry {
    const char* name;
    // The lambdas wrap the makers because a function with default arguments still has its full
    // parameter list and would not convert to this pointer type.
    std::shared_ptr<Mesh> (*make)();
    std::shared_ptr<Mesh> mesh;
  };
  static Entry table[] = {
      {"Cube", [] { return Cube(); }, nullptr},         {"Sphere", [] { return Sphere(); }, nullptr},
      {"Plane", [] { return Plane(); }, nullptr},       {"Quad", [] { return Quad(); }, nullptr},
      {"Cylinder", [] { return Cylinder(); }, nullptr}, {"Capsule", [] { return Capsule(); }, nullptr},
  };
  for (auto& e : table)
    if (name == e.name) {
      // Built on the first request and kept in the static table afterwards. Callers asking for the
      // same name share one mesh, so editing its arrays changes it for all of them.
      if (!e.mesh) {
        e.mesh = e.make();
        e.mesh->SetPath(std::string("Primitive/") + e.name);
      }
      return e.mesh;
    }
  return nullptr;
}

// Normals and uvs may be left empty, but if present they need one entry per position. The returns
// use the comma operator to set the reason and then yield false.
bool Mesh::Validate(std::string& error) const {
  if (positions.empty()) return error = "no positions", false;
  if (!normals.empty() && normals.size() != positions.size())
    return error =
               "normals: " + std::to_string(normals.size()) + " for " + std::to_string(positions.size()) + " positions",
           false;
  if (!uvs.empty() && uvs.size() != positions.size())
    return error = "uvs: " + std::to_string(uvs.size()) + " for " + std::to_string(positions.size()) + " positions",
           false;
  if (indices.empty() || indices.size() % 3 != 0)
    return error = "indices: " + std::to_string(indices.size()) + " is not a whole number of triangles", false;
  for (size_t i = 0; i < indices.size(); ++i)
    if (indices[i] >= positions.size())
      return error = "index " + std::to_string(indices[i]) + " at " + std::to_string(i) + " is past the last vertex",
             false;
  return true;
}

// Reads positions through the indices without a range check, so the mesh must have valid indices
// first.
void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), Vector3::zero());
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    Vector3 a = positions[indices[i]], b = positions[indices[i + 1]], c = positions[indices[i + 2]];
    // Clockwise front faces in a left-handed world: (b - a) x (c - a) points out.
    Vector3 n = Vector3::Cross(b - a, c - a);
    // The cross product is added without normalizing. Its length is twice the triangle's area, so
    // larger triangles pull a shared vertex's normal more strongly.
    for (int k = 0; k < 3; ++k) normals[indices[i + k]] += n;
  }
  for (auto& n : normals) n = n.normalized();
  MarkChanged();
}

Vector3 Mesh::boundsMin() const {
  // Starting from the first position instead of zero keeps the origin out of the bounds of a mesh
  // that lies away from it. The array is scanned on each call.
  Vector3 lo = positions.empty() ? Vector3::zero() : positions[0];
  for (auto& p : positions) lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  return lo;
}

Vector3 Mesh::boundsMax() const {
  Vector3 hi = positions.empty() ? Vector3::zero() : positions[0];
  for (auto& p : positions) hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  return hi;
}

std::shared_ptr<Mesh> Mesh::FromJsonText(const std::string& text, std::string& error) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "not a JSON object";
    return nullptr;
  }
  auto m = std::make_shared<Mesh>();
  try {
    // A missing key gives an empty list, which Validate later accepts for normals and uvs but not
    // for positions. The width check keeps the grouped reads below inside the array: 7 position
    // numbers are refused, 6 make two vertices.
    auto flat = [&](const char* key, size_t width) -> std::vector<float> {
      if (!j.contains(key)) return {};
      auto v = j.at(key).get<std::vector<float>>();
      if (v.size() % width != 0)
        throw std::runtime_error(std::string(key) + ": " + std::to_string(v.size()) + " numbers is not a multiple of " +
                                 std::to_string(width));
      return v;
    };
    auto p = flat("positions", 3), n = flat("normals", 3), uv = flat("uvs", 2);
    for (size_t i = 0; i < p.size(); i += 3) m->positions.push_back({p[i], p[i + 1], p[i + 2]});
    for (size_t i = 0; i < n.size(); i += 3) m->normals.push_back({n[i], n[i + 1], n[i + 2]});
    for (size_t i = 0; i < uv.size(); i += 2) m->uvs.push_back({uv[i], uv[i + 1]});
    if (j.contains("indices")) {
      for (auto& x : j.at("indices")) {
        // Read as a signed 64-bit value so that -1 is caught here instead of wrapping to
        // 4294967295.
        long long v = x.get<long long>();
        if (v < 0) throw std::runtime_error("indices: negative index " + std::to_string(v));
        m->indices.push_back(static_cast<uint32_t>(v));
      }
    }
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
  // Validation has to come before RecalculateNormals, which would otherwise follow a bad index
  // past the end of positions.
  if (!m->Validate(error)) return nullptr;
  if (m->normals.empty()) m->RecalculateNormals();
  return m;
}

std::shared_ptr<Mesh> Mesh::LoadFile(const std::string& file, std::string& error) {
  auto text = Resources::ReadWholeFile(file, error);
  if (!text) return nullptr;
  auto m = FromJsonText(*text, error);
  if (!m) error = file + ": " + error;
  return m;
}

void MeshFilter::ReadFields(FieldReader& r) {
  r.Field("mesh", meshName);
  if (meshName.empty()) return;
  // Primitive names win over resources, so a resource called "Cube" cannot be reached by that
  // name. An empty name returns earlier and leaves the current mesh as it was.
  mesh_ = Mesh::Primitive(meshName);
  if (!mesh_) {
    std::string err;
    mesh_ = Resources::Load<Mesh>(meshName, &err);
    if (!mesh_) r.Warn("mesh: cannot load " + meshName + ": " + err);
  }
}

// The copy shares the mesh itself instead of looking the name up again, so a mesh given through
// SetSharedMesh is carried over too.
void MeshFilter::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const MeshFilter&>(other);
  meshName = o.meshName;
  mesh_ = o.mesh_;
}

SG_REGISTER_COMPONENT(MeshFilter);

}  // namespace sg
