// The drawn ground and its trees: heights that agree with the collision ground, the tree array
// replaced whole, and the authored forms of the render components.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Terrain.h"
#include "tests/support/Devices.h"
#include "tests/support/FieldReading.h"

namespace {

using engine::Terrain;
using engine::TreeInstance;
using engine::Vec3;

// Gives each test one world. devices_ must be declared before scope_, because scope_ is built from
// its world; members are destroyed in reverse, so the scope ends while the world still exists.
class TerrainGround : public ::testing::Test {
 protected:
  TerrainGround() : devices_(1), scope_(world()) {}
  engine::World& world() { return devices_[0]; }

  // A bumpy 5 x 5 field, 40 x 40 m and 8 m high, with its corner at `origin`.
  engine::GameObject* Hills(Vec3 origin, bool collider) {
    engine::GameObject* o = world().CreateObject("hills");
    o->transform().SetPosition(origin);
    std::vector<float> heights;
    // The samples take the values 0, 0.25, 0.5, 0.75 and 1: i = 1, j = 2 gives 13 % 5 = 3, so
    // 0.75. Neighbours along a row or a column always differ, so reading the wrong one changes the
    // result.
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 5; ++i) heights.push_back(float((i * 7 + j * 3) % 5) / 4.f);
    if (collider) {
      auto* c = o->AddComponent<engine::TerrainCollider>();
      c->resolution = 5;
      c->size = {40, 8, 40};
      c->heights = heights;
      c->Rebuild();
      // Added with no heights of its own, so HeightData has to go to the collider.
      o->AddComponent<Terrain>();
    } else {
      auto* t = o->AddComponent<Terrain>();
      t->resolution = 5;
      t->size = {40, 8, 40};
      t->heights = heights;
    }
    return o;
  }

  support::Devices devices_;
  engine::World::Scope scope_;
};

// Casts a ray straight down at each point and compares the hit with SampleHeight at the same x and
// z. The ground lies between y = 3 and y = 11, so a ray of length 200 from y = 100 starts above it
// and reaches past it.
TEST_F(TerrainGround, SampledHeightMatchesTheCollisionGround) {
  engine::GameObject* hills = Hills({-20, 3, 10}, true);
  Terrain* terrain = hills->GetComponent<Terrain>();
  engine::PhysicsSystem& physics = engine::PhysicsSystem::Of(world());
  // Points spread over every cell and both halves of each, edges and corners included.
  int checked = 0;
  for (float x = -20; x <= 20; x += 2.7f)
    for (float z = 10; z <= 50; z += 3.1f) {
      engine::RaycastHit hit;
      ASSERT_TRUE(physics.Raycast({x, 100, z}, {0, -1, 0}, 200, hit)) << x << ", " << z;
      // The hills are not rotated, so the y passed in, 55, has no effect on the answer.
      EXPECT_NEAR(terrain->SampleHeight({x, 55, z}), hit.point.y, 2e-3f) << "at " << x << ", " << z;
      ++checked;
    }
  // 15 steps in x times 13 in z make 195 points, so the bound catches loops that end early.
  EXPECT_GT(checked, 150);
  // The Terrain's own size is still the default 10, 1, 10, so this answer can only come from the
  // collider.
  EXPECT_EQ(terrain->terrainSize(), Vec3(40, 8, 40)) << "the collider's data";
  // Off the field the height holds at the nearest edge.
  EXPECT_NEAR(terrain->SampleHeight({-100, 0, 10}), terrain->SampleHeight({-20, 0, 10}), 1e-5f);
}

TEST_F(TerrainGround, DrawnTrianglesAreTheSampledOnes) {
  Terrain* terrain = Hills({0, 0, 0}, false)->GetComponent<Terrain>();
  engine::Mesh mesh = terrain->BuildMesh();
  ASSERT_EQ(mesh.vertices.size(), 25u);
  // A 5 x 5 grid has 4 x 4 cells of two triangles each: 32 triangles on 25 shared vertices.
  ASSERT_EQ(mesh.triangleCount(), 32u);
  for (size_t t = 0; t < mesh.indices.size(); t += 3) {
    Vec3 a = mesh.vertices[mesh.indices[t]].position, b = mesh.vertices[mesh.indices[t + 1]].position,
         c = mesh.vertices[mesh.indices[t + 2]].position;
    EXPECT_GT(glm::cross(b - a, c - a).y, 0) << "faces up";
    // The centre of each drawn triangle lies on the sampled surface.
    Vec3 centre = (a + b + c) / 3.f;
    // At a centre, t and u are both 1/3 in one half of the cell and both 2/3 in the other, so the
    // two branches of SampleLocalHeight are each checked. The tolerance leaves room for float
    // rounding only.
    EXPECT_NEAR(terrain->SampleLocalHeight(centre.x, centre.z), centre.y, 1e-4f);
  }
  terrain->heights.pop_back();  // a field of the wrong length draws nothing and samples flat
  EXPECT_TRUE(terrain->BuildMesh().vertices.empty());
  EXPECT_EQ(terrain->SampleLocalHeight(10, 10), 0);
}

TEST_F(TerrainGround, TreeArrayIsReplacedWhole) {
  Terrain* terrain = Hills({100, 0, 200}, false)->GetComponent<Terrain>();
  // activeTerrain looks in the current world, so this relies on scope_; the terrain made above is
  // the only one there.
  EXPECT_EQ(terrain, Terrain::activeTerrain());
  std::vector<TreeInstance> trees(3);
  trees[0].position = {0.25f, 0, 0.5f};
  trees[1].position = {0.5f, 0, 0.5f};
  trees[2].position = {1, 0, 1};
  uint64_t before = terrain->revision();
  terrain->SetTreeInstances(trees);
  EXPECT_EQ(terrain->treeInstances(), trees);
  EXPECT_GT(terrain->revision(), before);
  // x is 0.25 * 40 + 100 = 110 and z is 0.5 * 40 + 200 = 220.
  EXPECT_EQ(terrain->TreeWorldPosition(terrain->treeInstances()[0]), Vec3(110, 0, 220));

  // Felling the middle tree: the array written back without it.
  std::vector<TreeInstance> felled = terrain->treeInstances();
  felled.erase(felled.begin() + 1);
  terrain->SetTreeInstances(felled);
  ASSERT_EQ(terrain->treeInstanceCount(), 2);
  // The former third tree now sits at index 1: felling shifts the later trees down, so an index
  // kept from before no longer names the same tree.
  EXPECT_EQ(terrain->treeInstances()[1].position, Vec3(1, 0, 1));
  trees[0].heightScale = 2;
  EXPECT_NE(terrain->treeInstances()[0], trees[0]) << "the terrain keeps its own copy";
  terrain->SetTreeInstances({});
  EXPECT_EQ(terrain->treeInstanceCount(), 0);
}

// Finds each class and field in the registry by name, reads the JSON text into a new component,
// and lets the row's predicate check the typed member. Renaming an authored field therefore fails
// here.
TEST(RenderFields, ScenesSetEveryAuthoredField) {
  struct Case {
    const char* type;
    const char* field;
    const char* json;
    // The predicates static_cast without a check, so a row's `type` must name the very class its
    // predicate casts to.
    std::function<bool(engine::Component&)> holds;
  };
  const Case cases[] = {
      {"Camera", "fieldOfView", "40", [](auto& c) { return static_cast<engine::Camera&>(c).fieldOfView == 40; }},
      {"Camera", "clearFlags", "3",
       [](auto& c) { return static_cast<engine::Camera&>(c).clearFlags == engine::CameraClearFlags::DepthOnly; }},
      {"Camera", "depth", "2", [](auto& c) { return static_cast<engine::Camera&>(c).depth == 2; }},
      {"MeshRenderer", "mesh", "\"Capsule\"", [](auto& c) { return static_cast<engine::MeshRenderer&>(c).mesh == "Capsule"; }},
      {"MeshRenderer", "color", "\"#FF0000\"",
       [](auto& c) { return static_cast<engine::MeshRenderer&>(c).color == engine::Color{1, 0, 0, 1}; }},
      {"MeshRenderer", "texture", "\"bark.png\"",
       [](auto& c) { return static_cast<engine::MeshRenderer&>(c).texture == "bark.png"; }},
      {"Light", "intensity", "0.5", [](auto& c) { return static_cast<engine::Light&>(c).intensity == 0.5f; }},
      {"SceneRenderSettings", "fog", "true", [](auto& c) { return static_cast<engine::SceneRenderSettings&>(c).fog; }},
      {"Terrain", "treeInstances", R"([{"position": [0.5, 0, 0.25], "heightScale": 1.5}, {}])",
       [](auto& c) {
         auto& t = static_cast<Terrain&>(c);
         // The second tree was authored as an empty object, so it must equal a default
         // TreeInstance.
         return t.treeInstanceCount() == 2 && t.treeInstances()[0].position == Vec3(0.5f, 0, 0.25f) &&
                t.treeInstances()[0].heightScale == 1.5f && t.treeInstances()[1] == TreeInstance{};
       }},
      {"Terrain", "treePrototypes", R"([{"mesh": "Cylinder", "color": [0, 1, 0]}])",
       [](auto& c) { return static_cast<Terrain&>(c).treePrototypes.at(0).mesh == "Cylinder"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.field);
    const engine::ComponentClass* cls = engine::ComponentRegistry::Instance().Find(c.type);
    // ASSERT rather than EXPECT, because cls is dereferenced next. A failure here ends the whole
    // test, not just this row.
    ASSERT_NE(cls, nullptr);
    const engine::FieldInfo* field = cls->FindField(c.field);
    ASSERT_NE(field, nullptr);
    auto component = cls->Create();
    support::NoReferences context;
    ASSERT_TRUE(field->read(*component, nlohmann::json::parse(c.json), context)) << context.error();
    EXPECT_TRUE(c.holds(*component));
  }
  // Three ways a tree is refused: a position of two numbers fails in ReadKey, a misspelt key fails
  // in CheckKeys, and an element that is no object fails the first test in Read.
  const char* refused[] = {R"([{"position": [0, 0]}])", R"([{"hieght": 2}])", R"([3])"};
  for (const char* json : refused) {
    SCOPED_TRACE(json);
    auto terrain = engine::ComponentRegistry::Instance().Find("Terrain")->Create();
    support::NoReferences context;
    EXPECT_FALSE(engine::ComponentRegistry::Instance().Find("Terrain")->FindField("treeInstances")->read(
        *terrain, nlohmann::json::parse(json), context));
    // A refusal must also leave a message, so that a scene's author can be told what was wrong.
    EXPECT_FALSE(context.error().empty());
  }
}

TEST(RenderSettingsSky, TintScalesTheGradient) {
  engine::RenderSettings settings;
  engine::Color horizon = settings.SkyColor({1, 0, 0}), zenith = settings.SkyColor({0, 1, 0});
  EXPECT_NEAR(horizon.r, settings.skyHorizon.r, 1e-5f) << "the default tint leaves the sky as painted";
  EXPECT_NEAR(zenith.b, settings.skyZenith.b, 1e-5f);
  EXPECT_EQ(settings.SkyColor({0, -1, 0}), horizon) << "below the horizon is the horizon";
  // The checks below want a red tint of 0 to remove red altogether and a green tint of 0.25 to
  // halve the green, so the tint counts double.
  settings.skyTint = {0, 0.25f, 0.5f, 1};
  EXPECT_EQ(settings.SkyColor({0, 1, 0}).r, 0);
  EXPECT_NEAR(settings.SkyColor({0, 1, 0}).g, settings.skyZenith.g * 0.5f, 1e-5f);
}

}  // namespace
