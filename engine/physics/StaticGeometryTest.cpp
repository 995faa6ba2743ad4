// The scenery handed to the navigation mesh: which colliders, where, and wound which way.
#include <gtest/gtest.h>

#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/StaticGeometry.h"
#include "engine/physics/TerrainCollider.h"
#include "tests/support/PhysicsTestScene.h"

namespace {

using engine::Vec3;
using physics_test::PhysicsScene;

// Builds small scenes, collects their triangles into the fixture's two arrays, and checks counts,
// positions and winding through Vertex and Normal. The arrays are members so that the helpers read
// whatever was collected last. Collect starts from empty arrays, whereas the last test calls the
// collector directly on filled ones to see that it appends.
class PhysicsStaticGeometry : public PhysicsScene {
 protected:
  void Collect() {
    xyz.clear();
    triangles.clear();
    engine::CollectStaticGeometry(world(), xyz, triangles);
  }
  Vec3 Vertex(int i) const { return {xyz[size_t(i) * 3], xyz[size_t(i) * 3 + 1], xyz[size_t(i) * 3 + 2]}; }
  // Uses the same cross product as the collector's winding rule, so the sign of the result tells
  // which way a triangle faces. A triangle without area has no direction and gives NaN, which
  // fails the greater-than checks.
  Vec3 Normal(size_t t) const {
    Vec3 a = Vertex(triangles[t * 3]), b = Vertex(triangles[t * 3 + 1]), c = Vertex(triangles[t * 3 + 2]);
    return glm::normalize(glm::cross(b - a, c - a));
  }
  std::vector<float> xyz;
  std::vector<int> triangles;
};

TEST_F(PhysicsStaticGeometry, BoxGivesTwelveOutwardTrianglesInTheWorld) {
  auto* box = Box("crate", {10, 1, 0}, Vec3(2, 2, 4));
  box->transform().SetEulerAngles({0, 90, 0});
  Collect();
  ASSERT_EQ(triangles.size(), 36u);
  ASSERT_EQ(xyz.size() % 3, 0u);
  // Starts inside out, so the first vertex replaces both corners.
  Vec3 lo(1e9f), hi(-1e9f);
  for (size_t i = 0; i < xyz.size() / 3; ++i) {
    lo = glm::min(lo, Vertex(int(i)));
    hi = glm::max(hi, Vertex(int(i)));
  }
  // Turned a quarter about y: 4 m along x now, 2 along z.
  EXPECT_NEAR(lo.x, 8, 1e-4f);
  EXPECT_NEAR(hi.x, 12, 1e-4f);
  EXPECT_NEAR(lo.z, -1, 1e-4f);
  EXPECT_NEAR(hi.y, 2, 1e-4f);
  for (size_t t = 0; t < triangles.size() / 3; ++t) {
    Vec3 a = Vertex(triangles[t * 3]);
    // The box is convex and (10, 1, 0) is its centre, so one corner per triangle is enough: its
    // offset along an outward normal is the half extent on that side, 1 or 2, and negative if the
    // winding is reversed.
    Vec3 outward = a - Vec3(10, 1, 0);
    EXPECT_GT(glm::dot(Normal(t), outward), 0) << "triangle " << t << " faces inward";
  }
}

TEST_F(PhysicsStaticGeometry, OnlyEnabledSolidSceneryOfActiveObjects) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*setUp)(engine::BoxCollider&);
    bool included;
  };
  // The rows differ from plain scenery by one change each. A new Rigidbody is dynamic, so the last
  // row has to switch it to kinematic, which counts as scenery again because physics does not move
  // it.
  const Case cases[] = {
      {"plain scenery", [](engine::BoxCollider&) {}, true},
      {"trigger", [](engine::BoxCollider& b) { b.isTrigger = true; b.Rebuild(); }, false},
      {"disabled", [](engine::BoxCollider& b) { b.SetEnabled(false); }, false},
      {"inactive object", [](engine::BoxCollider& b) { b.gameObject().SetActive(false); }, false},
      {"dynamic body", [](engine::BoxCollider& b) { b.gameObject().AddComponent<engine::Rigidbody>(); }, false},
      {"kinematic body",
       [](engine::BoxCollider& b) { b.gameObject().AddComponent<engine::Rigidbody>()->SetIsKinematic(true); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* box = Box("box", {0, 0, 0}, Vec3(1));
    c.setUp(*box);
    Collect();
    // A box is 6 faces of 2 triangles, hence 36 indices, and a collider left out must add none at
    // all.
    EXPECT_EQ(triangles.size(), c.included ? 36u : 0u);
    // The box has to go before the next case, or its 36 indices would be counted there too. After
    // the last case it also leaves the controller below as the only collider.
    world().Destroy(&box->gameObject());
    Step();
  }
  engine::GameObject* player = world().CreateObject("player");
  player->AddComponent<engine::CharacterController>();
  Collect();
  EXPECT_TRUE(triangles.empty()) << "the player is not scenery";
}

TEST_F(PhysicsStaticGeometry, MeshesAndTerrainsKeepTheirTrianglesAndIndicesFollowOn) {
  engine::GameObject* floor = world().CreateObject("floor");
  floor->transform().SetPosition({0, 5, 0});
  auto* mesh = floor->AddComponent<engine::MeshCollider>();
  // In this order the cross product of the edges (0, 0, 1) and (1, 0, 1) is (0, 1, 0), so the
  // triangle already faces up and its order can be kept.
  mesh->vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}};
  mesh->triangles = {0, 1, 2};
  mesh->Rebuild();
  engine::GameObject* hills = world().CreateObject("hills");
  auto* terrain = hills->AddComponent<engine::TerrainCollider>();
  terrain->resolution = 3;
  terrain->size = {10, 2, 10};
  // Row by row, only the middle of the nine samples is raised. A height of 1 stands for the full
  // size.y of 2.
  terrain->heights = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  terrain->Rebuild();
  xyz = {7, 7, 7};  // something already there: indices count from it
  triangles = {0, 0, 0};
  engine::CollectStaticGeometry(world(), xyz, triangles);
  // Three indices were there before, the mesh adds one triangle, and the terrain's 2 x 2 cells add
  // two each.
  ASSERT_EQ(triangles.size(), 3u + 3 + 8 * 3);
  // The vertex already present has index 0, so the mesh starts at 1. Its second vertex, (0, 0, 1),
  // is then lifted by the floor's height of 5.
  EXPECT_EQ(triangles[3], 1);
  EXPECT_EQ(Vertex(triangles[4]), Vec3(0, 5, 1));
  // Skips triangle 0, the placeholder, whose three equal indices give it no normal.
  for (size_t t = 1; t < triangles.size() / 3; ++t) EXPECT_GT(Normal(t).y, 0) << "triangle " << t << " faces down";
  float peak = 0;
  // Starts past the placeholder at height 7 and the three mesh vertices at height 5, which would
  // both hide the terrain's peak of 2.
  for (size_t i = 4; i < xyz.size() / 3; ++i) peak = std::max(peak, Vertex(int(i)).y);
  EXPECT_FLOAT_EQ(peak, 2);
  // The terrain's vertices begin at 4, and row 1, column 1 of three columns is sample 1 * 3 + 1 =
  // 4. This relies on the floor being collected before the hills and on samples staying in row
  // order.
  EXPECT_EQ(Vertex(int(4 + 4)), Vec3(5, 2, 5)) << "the middle sample";
}

}  // namespace
