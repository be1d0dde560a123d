/*
 * Turns the enabled renderers into sorted batches and one flat instance array for a single camera.
 * Collect filters renderers by activity and layer, makes one item per non-null material, sorts
 * opaque and transparent items by different keys, and passes both lists to Group. Group appends to
 * the same instance array both times, so opaque ranges come first and each batch is a slice of
 * that array. Items and batches keep addresses inside mesh filters and materials rather than
 * sharing ownership, so those must stay unchanged while the result is in use. The next Collect
 * replaces everything.
 */
#include "engine/render/mesh_batches.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"

namespace sg {

EMeshProgram MeshProgramFor(EShaderKind kind) {
  return kind == EShaderKind::UnlitColor || kind == EShaderKind::UIDefault ? EMeshProgram::Unlit
                                                                           : EMeshProgram::Standard;
}

void NormalMatrix(const Matrix4x4& model, float out[9]) {
  const auto& m = model.m;  // m[column][row]
  auto dot = [&](int a, int b) { return m[a][0] * m[b][0] + m[a][1] * m[b][1] + m[a][2] * m[b][2]; };
  const float s2 = dot(0, 0);
  // The tolerance is relative to the squared length of the first column, so the test works alike
  // for tiny and huge scales. With a uniform scale of 2 each column has squared length 4, and an
  // entry of 2 becomes 2 / 4 = 0.5, the inverse scale. A zero first column fails s2 > 0 and takes
  // the general path.
  const float tol = 1e-5f * s2;
  if (s2 > 0 && std::fabs(dot(1, 1) - s2) <= tol && std::fabs(dot(2, 2) - s2) <= tol && std::fabs(dot(0, 1)) <= tol &&
      std::fabs(dot(0, 2)) <= tol && std::fabs(dot(1, 2)) <= tol) {
    // (sR)^-T = R / s = (sR) / s^2
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) out[c * 3 + r] = m[c][r] / s2;
    return;
  }
  // The cofactors of the 3x3 over its determinant: the inverse transpose.
  auto at = [&](int r, int c) { return m[c][r]; };
  float cof[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Wrapping the indices cyclically builds the cofactor's sign in, so no alternating factor is
      // needed. For r = 0, c = 1 this gives at(1,2) * at(2,0) - at(1,0) * at(2,2), already
      // negated.
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      cof[r][c] = at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
    }
  const float det = at(0, 0) * cof[0][0] + at(0, 1) * cof[0][1] + at(0, 2) * cof[0][2];
  // A singular matrix, such as one with an axis scaled to zero, yields a zero normal matrix
  // instead of infinities.
  const float inv = det != 0 ? 1.0f / det : 0.0f;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = cof[r][c] * inv;
}

void MeshBatches::Collect(const Camera& cam) {
  opaqueItems_.clear();
  transparentItems_.clear();
  systems_.clear();
  const Vector3 camPos = cam.transform()->position();
  const Vector3 camForward = cam.transform()->forward();
  uint32_t seq = 0;
  for (Renderer* r : Renderer::All()) {
    GameObject* go = r->gameObject();
    if (!go || !r->isActiveAndEnabled()) continue;
    // Masking with 31 keeps the shift inside 32 bits; layer 3 tests the bit of value 8.
    if (!(cam.cullingMask & (1 << (go->layer() & 31)))) continue;
    if (auto* ps = dynamic_cast<ParticleSystem*>(r)) {
      systems_.push_back(ps);
      continue;
    }
    auto* mf = go->GetComponent<MeshFilter>();
    if (!mf || !mf->sharedMesh()) continue;
    // Counts the non-null materials of this renderer, so with sortingOrder 5 two of them get 5 and
    // 6 and the second blends over the first within one queue.
    int order = 0;
    float depth = 0;
    bool depthKnown = false;
    for (auto& m : r->sharedMaterials()) {
      if (!m) continue;
      const int q = m->renderQueue();
      const auto& ds = m->drawState();
      Item item{&mf->sharedMesh(),
                m.get(),
                ds.mainTex ? &ds.mainTex : nullptr,
                go->transform(),
                MeshProgramFor(m->shader().kind),
                q,
                r->sortingOrder + order++,
                0.0f,
                seq++};
      // Queue 2499 still goes to the opaque list, 2500 to the transparent one.
      if (q >= 2500) {
        // Only blending needs the distance along the view.
        if (!depthKnown) depth = Vector3::Dot(go->transform()->position() - camPos, camForward), depthKnown = true;
        item.depth = depth;
        transparentItems_.push_back(item);
      } else {
        opaqueItems_.push_back(item);
      }
    }
  }
  auto tex = [](const Item& i) { return i.texture ? i.texture->get() : Texture2D::white().get(); };
  // Opaque: neighbours that can share one draw (the order among them is free: depth decides).
  std::sort(opaqueItems_.begin(), opaqueItems_.end(), [&](const Item& a, const Item& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.program != b.program) return a.program < b.program;
    // std::less gives unrelated pointers a total order, which the plain operator does not promise.
    if (a.mesh->get() != b.mesh->get()) return std::less<const Mesh*>()(a.mesh->get(), b.mesh->get());
    const Texture *ta = tex(a), *tb = tex(b);
    if (ta != tb) return std::less<const Texture*>()(ta, tb);
    // seq is unique, so no two items tie and the unstable std::sort cannot shuffle equal ones.
    return a.seq < b.seq;
  });
  // No seq is compared here because the stable sort keeps ties in collection order. Within one
  // queue and order the farther item comes first: depth 12 before depth 3.
  std::stable_sort(transparentItems_.begin(), transparentItems_.end(), [](const Item& a, const Item& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.order != b.order) return a.order < b.order;
    return a.depth > b.depth;
  });
  // Group only appends, so the outputs and the running maximum have to be reset before the first
  // of its two calls.
  instances_.clear();
  opaque_.clear();
  transparent_.clear();
  largest_ = 0;
  Group(opaqueItems_, opaque_);
  Group(transparentItems_, transparent_);
}

// Walks the sorted items once and opens a batch whenever program, mesh or texture differs from the
// previous item. Items A A B A give three batches with first 0, 2, 3 and count 2, 1, 1. The queue
// is not compared, so neighbours from two queues may share a batch.
void MeshBatches::Group(std::vector<Item>& items, std::vector<MeshBatch>& out) {
  const Texture* white = Texture2D::white().get();
  const Texture* lastTex = nullptr;
  for (const Item& it : items) {
    // An unset texture is compared as the white one, so it can join a batch that names white
    // explicitly.
    const Texture* t = it.texture ? it.texture->get() : white;
    if (out.empty() || out.back().program != it.program || out.back().mesh->get() != it.mesh->get() || lastTex != t) {
      // first is taken before the instance is appended, so it is the index that instance is about
      // to get.
      out.push_back({it.mesh, it.texture, it.program, static_cast<uint32_t>(instances_.size()), 0});
      lastTex = t;
    }
    MeshInstance& in = instances_.emplace_back();
    const Matrix4x4 model = it.transform->localToWorldMatrix();
    std::memcpy(in.model, model.data(), sizeof in.model);
    NormalMatrix(model, in.normal);
    const auto& ds = it.material->drawState();
    const float c[4] = {ds.color.r, ds.color.g, ds.color.b, ds.color.a};
    const float e[4] = {ds.emission.r, ds.emission.g, ds.emission.b, ds.emission.a};
    const float st[4] = {ds.st.x, ds.st.y, ds.st.z, ds.st.w};
    std::memcpy(in.color, c, sizeof c);
    std::memcpy(in.emission, e, sizeof e);
    std::memcpy(in.st, st, sizeof st);
    largest_ = std::max(largest_, ++out.back().count);
  }
}

}  // namespace sg
