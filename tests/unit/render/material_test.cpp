/*
 * Checks how materials store properties, load from JSON and are shared between renderers. A
 * renderer starts with a shared material and gets a private copy when its own is first asked for;
 * the tests follow which object is then seen from where. The loading tests separate faults that
 * refuse the whole material, with a reason in the error string, from faults that only log a
 * warning and leave a usable one. Shaders are compared by address, since a material refers to a
 * shader entry that can be looked up by name.
 */
#include "engine/render/material.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/resources/prefab.h"
#include "render/log_match.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

class MaterialTest : public EngineTest {};

// Two renderers on one material show both sides: a takes its own copy and changes it, b stays on
// the shared one and must not notice.
TEST_F(MaterialTest, OwnMaterialIsMadeOnceAndLeavesTheSharedOneAlone) {
  auto shared = std::make_shared<Material>();
  shared->SetColor("_Color", Color::red());
  auto* a = GameObject::Create("a")->AddComponent<MeshRenderer>();
  auto* b = GameObject::Create("b")->AddComponent<MeshRenderer>();
  a->SetSharedMaterial(shared);
  b->SetSharedMaterial(shared);

  // The first call copies the shared material and puts the copy in the renderer's slot, so
  // sharedMaterial() on a returns the copy from here on, not the original.
  Material* own = a->material();
  EXPECT_EQ(own, a->material()) << "a second call must not copy again";
  EXPECT_NE(own, shared.get());
  EXPECT_EQ(own->GetColor("_Color"), Color::red()) << "the copy starts from the shared values";
  own->SetColor("_Color", Color::blue());
  EXPECT_EQ(shared->GetColor("_Color"), Color::red());
  EXPECT_EQ(b->sharedMaterial()->GetColor("_Color"), Color::red());
  EXPECT_EQ(a->sharedMaterial().get(), own) << "after the copy the renderer draws with it";

  // Changing the shared asset still reaches renderers without their own copy.
  shared->SetFloat("_Blend", 0.25f);
  EXPECT_FLOAT_EQ(b->sharedMaterial()->GetFloat("_Blend"), 0.25f);
  // The copy is a snapshot taken before _Blend was set, so later changes to the original do not
  // reach it.
  EXPECT_FALSE(own->HasProperty("_Blend"));

  // Setting a new shared material drops the copy.
  std::shared_ptr<Material> keep = a->sharedMaterial();
  // The variable keep still holds the first copy while the renderer lets go of it. If that copy
  // were freed, the next one could be allocated at the same address, and the comparison with own
  // below would fail by chance.
  a->SetSharedMaterial(shared);
  EXPECT_EQ(a->sharedMaterial(), shared);
  EXPECT_NE(a->material(), own);
}

// Writes one property of each kind and reads it back, then covers reads that find nothing or find
// another type. Those return a default instead of failing.
TEST_F(MaterialTest, PropertiesKeepTheirTypes) {
  Material m;
  m.SetColor("_Color", {0.1f, 0.2f, 0.3f, 0.4f});
  m.SetFloat("_Blend", 0.5f);
  Matrix4x4 mat = Matrix4x4::TRS({1, 2, 3}, Quaternion::identity(), Vector3::one());
  m.SetMatrix("_Frame", mat);
  auto tex = Texture2D::FromPixels(1, 1, {1, 2, 3, 4});
  // The texture and its scale and offset are set under one name, yet must not disturb each other.
  m.SetTexture("_MainTex", tex);
  m.SetTextureScale("_MainTex", {2, 3});
  m.SetTextureOffset("_MainTex", {0.5f, 0.25f});

  EXPECT_EQ(m.GetColor("_Color"), (Color{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_FLOAT_EQ(m.GetFloat("_Blend"), 0.5f);
  // The matrix is indexed by column, then row: column 3 holds the translation (1, 2, 3), so [3][2]
  // is z.
  EXPECT_FLOAT_EQ(m.GetMatrix("_Frame").m[3][2], 3.0f);
  EXPECT_EQ(m.GetTexture("_MainTex"), tex);
  EXPECT_EQ(m.GetTextureScale("_MainTex"), (Vector2{2, 3})) << "offset must not overwrite the scale";
  EXPECT_EQ(m.GetTextureOffset("_MainTex"), (Vector2{0.5f, 0.25f}));
  // Scale and offset live together in one vector, named after the texture with _ST added: scale in
  // the first two numbers, offset in the last two. Setting one half has to keep the other.
  EXPECT_EQ(m.GetVector("_MainTex_ST"), (Vector4{2, 3, 0.5f, 0.25f}));
  // Unset or differently typed properties read as the defaults.
  EXPECT_FLOAT_EQ(m.GetFloat("_Color"), 0.0f);
  EXPECT_EQ(m.GetColor("_Missing"), Color::white());
  // A texture without a stored _ST reads as scale 1, which leaves its coordinates unchanged; a
  // scale of 0 would collapse them.
  EXPECT_EQ(m.GetTextureScale("_Other"), (Vector2{1, 1}));
  EXPECT_FALSE(m.HasProperty("_Missing"));
  // A write must raise the revision, so a change can be noticed without comparing properties. The
  // check asks for a larger number, not for a step of exactly one.
  uint64_t before = m.revision();
  m.SetFloat("_Blend", 0.6f);
  EXPECT_GT(m.revision(), before);
}

TEST_F(MaterialTest, JsonMaterialReadsShaderAndProperties) {
  std::string err;
  auto m = Material::FromJsonText(R"({"shader": "Skybox/CubeBlend", "properties": {
      "_Blend": 0.5, "_Rotation": 30, "_Tint": "#FF800080", "_MainTex_ST": [2, 2, 0.5, 0],
      "_Cube": "Textures/Sky/Day"}})",
                                  "test", err);
  ASSERT_TRUE(m) << err;
  EXPECT_EQ(m->shader().kind, EShaderKind::SkyboxCubeBlend);
  // The JSON names no queue, so this number comes with the shader.
  EXPECT_EQ(m->renderQueue(), 1000);
  EXPECT_FLOAT_EQ(m->GetFloat("_Rotation"), 30.0f);
  // The digits are read as red, green, blue, alpha: FF, 80, 00, 80. Green is hex 80, which is 128;
  // with alpha first it would be 00.
  EXPECT_NEAR(m->GetColor("_Tint").g, 128 / 255.0f, 1e-6);
  // The array under _MainTex_ST is the packed form, so its last two numbers, 0.5 and 0, are the
  // offset.
  EXPECT_EQ(m->GetTextureOffset("_MainTex"), (Vector2{0.5f, 0}));
  // The cast gives null for another kind of texture, so it also proves that the path was loaded as
  // a cube map.
  auto cube = std::dynamic_pointer_cast<Cubemap>(m->GetTexture("_Cube"));
  ASSERT_TRUE(cube) << "_Cube takes a cube map";
  EXPECT_GT(cube->size(), 0);
}

// An unknown shader name does not refuse the material. It still loads, with the standard shader,
// and the log names both the shader and the material that asked for it.
TEST_F(MaterialTest, UnknownShaderWarnsAndFallsBackToStandard) {
  Log::Capture cap;
  std::string err;
  auto m = Material::FromJsonText(R"({"shader": "Legacy/Bumped"})", "Materials/Old", err);
  ASSERT_TRUE(m) << err;
  EXPECT_EQ(&m->shader(), &Shader::Standard());
  EXPECT_TRUE(LogMentions(cap, LogLevel::Warning, "Legacy/Bumped"));
  EXPECT_TRUE(LogMentions(cap, "Materials/Old"));
}

// Wing materials name their own shader; it must load without the fallback
// warning, draw like Standard with its emission, and blend by its alpha.
TEST_F(MaterialTest, WingShaderIsAKnownStandardLikeShaderInTheTransparentQueue) {
  Log::Capture cap;
  std::string err;
  auto m = Material::FromJsonText(R"({"shader": "Shader Forge/Wing", "properties": {
      "_Color": [1, 0.9, 1, 0.7], "_EmissionColor": [0.5, 0.4, 0.6, 1]}})",
                                  "Materials/Avatar/Test_wing", err);
  ASSERT_TRUE(m) << err;
  EXPECT_FALSE(LogMentions(cap, LogLevel::Warning, "unknown shader"));
  // Fatal, so that a failed lookup ends the test before the comparisons that rely on the entry.
  ASSERT_NE(Shader::Find("Shader Forge/Wing"), nullptr);
  EXPECT_EQ(&m->shader(), Shader::Find("Shader Forge/Wing"));
  EXPECT_NE(&m->shader(), &Shader::Standard()) << "a distinct entry, so its name survives for the silhouette rule";
  // The kind is the same as Standard's although the entry is a different object, so code that
  // switches on the kind treats the two alike.
  EXPECT_EQ(m->shader().kind, EShaderKind::Standard);
  EXPECT_GE(m->renderQueue(), 2500) << "drawn with the blended, depth-sorted pass";
  EXPECT_NEAR(m->GetColor("_EmissionColor").b, 0.6f, 1e-6);
  EXPECT_NEAR(m->GetColor("_Color").a, 0.7f, 1e-6);
}

// These faults refuse the material: a root that is no object, a colour with two numbers, and a
// shader that is no string. The error must name the cause.
TEST_F(MaterialTest, BadMaterialDataIsRefusedWithAReason) {
  struct Case {
    const char* json;
    const char* reason;
  } cases[] = {
      {"[1, 2]", "not a JSON object"},
      {"{\"properties\": {\"_Color\": [1, 2]}}", "_Color"},
      {"{\"shader\": 5}", "string"},
  };
  for (auto& c : cases) {
    std::string err;
    EXPECT_FALSE(Material::FromJsonText(c.json, "t", err)) << c.json;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.json << " -> " << err;
  }
  // A missing texture is reported and the rest of the material survives.
  Log::Capture cap;
  std::string err;
  auto m = Material::FromJsonText(R"({"properties": {"_MainTex": "Textures/Nope", "_Color": [1, 0, 0]}})", "t", err);
  ASSERT_TRUE(m);
  EXPECT_TRUE(LogMentions(cap, LogLevel::Warning, "Textures/Nope"));
  // Three numbers make a valid colour, where two were refused above; the alpha left out ends up as
  // that of Color::red().
  EXPECT_EQ(m->GetColor("_Color"), Color::red());
}

// Looks renderers up by their base type, so the mesh and the particle entries of the prefab are
// both found, in the order of the children.
TEST_F(MaterialTest, RenderersAreFoundThroughTheHierarchyWithTheirMaterials) {
  auto prefab = Prefab::FromJson(nlohmann::json::parse(R"({"name": "Model", "children": [
      {"name": "Body", "components": [{"type": "MeshFilter", "mesh": "Cube"},
                                      {"type": "MeshRenderer", "material": "Materials/ShowcaseBall"}]},
      {"name": "Fx", "components": [{"type": "ParticleSystem", "material": "Materials/ShowcaseSparks"}]}]})"),
                                 "Test/Model");
  GameObject* go = Instantiate(prefab);
  std::vector<Renderer*> renderers;
  go->GetComponentsInChildren(renderers);
  // Fatal, because the next lines index both entries.
  ASSERT_EQ(renderers.size(), 2u);
  EXPECT_EQ(renderers[0]->sharedMaterial()->shader().kind, EShaderKind::Standard);
  EXPECT_EQ(renderers[1]->sharedMaterial()->shader().kind, EShaderKind::ParticlesAdditive);
  // Two instances share one material asset until one asks for its own.
  GameObject* other = Instantiate(prefab);
  auto* r2 = other->transform()->Find("Body")->gameObject()->GetComponent<MeshRenderer>();
  // Compares the pointers, not the contents: instantiating the prefab again must not load or copy
  // the material.
  EXPECT_EQ(r2->sharedMaterial(), renderers[0]->sharedMaterial());
}

}  // namespace
}  // namespace sg::test
