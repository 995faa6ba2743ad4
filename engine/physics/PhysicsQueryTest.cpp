// Rays and overlaps: what they hit, in which order, and what they leave out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics/MeshCollider.h"
#include "engine/physics/TerrainCollider.h"
#include "tests/support/PhysicsTestScene.h"

namespace {

using engine::QueryTriggers;
using engine::RaycastHit;
using engine::Vec3;
using physics_test::PhysicsScene;

// Runs ray and sphere queries against small scenes whose answers can be worked out by hand. The
// fixtures add nothing to PhysicsScene and only group the tests: rays, overlaps, and scenery that
// changes between steps. A collider is visible to queries as soon as it is created, rebuilt or
// enabled, while a moved or scaled transform is checked after a Step(), when scenery poses are
// read. Box sizes are full widths, so a unit box centred at z = 5 is met at 4.5 by a ray from the
// origin.
class PhysicsRaycast : public PhysicsScene {};

TEST_F(PhysicsRaycast, ReportsNearestSurfaceWithPointNormalAndDistance) {
  Box("far", {0, 0, 10}, Vec3(1));
  Box("near", {0, 0, 5}, Vec3(1));
  RaycastHit hit;
  // The direction has length 2, yet the distance comes back as 4.5 world units, not 2.25: only the
  // heading of the vector counts.
  ASSERT_TRUE(physics().Raycast({0, 0, 0}, {0, 0, 2}, 100, hit));
  EXPECT_EQ(hit.collider->name(), "near");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
  EXPECT_EQ(hit.gameObject(), &hit.collider->gameObject());
  EXPECT_FALSE(physics().Raycast({0, 0, 0}, {0, 0, 1}, 4, hit)) << "the near box starts at 4.5";
  EXPECT_FALSE(physics().Raycast({0, 0, 0}, {0, 0, -1}, 100, hit));
}

// Each row puts a solid far box behind a near box with the row's layer and trigger flag. The name
// that comes back therefore tells whether the near box was seen, was passed through, or nothing
// was eligible at all.
TEST_F(PhysicsRaycast, LayerMaskAndTriggersChooseWhatIsSeen) {
  struct Case {
    const char* name;
    int nearLayer;
    bool nearIsTrigger;
    uint32_t mask;
    QueryTriggers triggers;
    const char* expected;  // "" for no hit
  };
  // A mask has one bit per layer: ~(1u << 3) clears bit 3, so the near box on layer 3 drops out
  // and the ray goes on to the far one.
  const Case cases[] = {
      {"all layers", 3, false, engine::kAllLayers, QueryTriggers::Ignore, "near"},
      {"mask without the near layer", 3, false, ~(1u << 3), QueryTriggers::Ignore, "far"},
      {"mask of the near layer only", 3, false, 1u << 3, QueryTriggers::Ignore, "near"},
      {"empty mask", 3, false, 0, QueryTriggers::Ignore, ""},
      {"default mask skips ignore-raycast", 2, false, engine::kDefaultRaycastLayers, QueryTriggers::Ignore, "far"},
      {"trigger skipped by default", 0, true, engine::kAllLayers, QueryTriggers::Ignore, "far"},
      {"trigger seen when asked", 0, true, engine::kAllLayers, QueryTriggers::Collide, "near"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* nearBox = Box("near", {0, 0, 5}, Vec3(1), c.nearLayer, c.nearIsTrigger);
    auto* farBox = Box("far", {0, 0, 10}, Vec3(1));
    RaycastHit hit;
    bool found = physics().Raycast({0, 0, 0}, {0, 0, 1}, 100, hit, c.mask, c.triggers);
    EXPECT_EQ(found ? hit.collider->name() : std::string(), c.expected);
    // RaycastAll has to filter by the same mask and trigger choice, so its first hit is the box
    // Raycast found.
    auto all = physics().RaycastAll({0, 0, 0}, {0, 0, 1}, 100, c.mask, c.triggers);
    if (*c.expected) {
      ASSERT_FALSE(all.empty());
      EXPECT_EQ(all.front().collider->name(), c.expected);
    } else {
      EXPECT_TRUE(all.empty());
    }
    // The boxes stand in the same places in each row, so these must be gone before the next row
    // casts its ray.
    world().Destroy(&nearBox->gameObject());
    world().Destroy(&farBox->gameObject());
    Step();
  }
}

TEST_F(PhysicsRaycast, RefusesUnusableRaysWithoutNaN) {
  Box("box", {0, 0, 5}, Vec3(1));
  // NaN compares false with everything, so a plain `distance <= 0` test would let it through; that
  // is why it has rows of its own.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Vec3 origin, direction;
    float distance;
  };
  const Case cases[] = {
      {"zero direction", {0, 0, 0}, {0, 0, 0}, 100},
      {"NaN direction", {0, 0, 0}, {nan, 0, 1}, 100},
      {"NaN origin", {nan, 0, 0}, {0, 0, 1}, 100},
      {"infinite origin", {0, 0, -inf}, {0, 0, 1}, 100},
      {"negative distance", {0, 0, 0}, {0, 0, 1}, -5},
      {"zero distance", {0, 0, 0}, {0, 0, 1}, 0},
      {"NaN distance", {0, 0, 0}, {0, 0, 1}, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    // A stale value put in beforehand: a refused ray must reset the hit, not just return false.
    hit.distance = 7;
    EXPECT_FALSE(physics().Raycast(c.origin, c.direction, c.distance, hit));
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_EQ(hit.distance, 0);
    EXPECT_TRUE(physics().RaycastAll(c.origin, c.direction, c.distance).empty());
  }
  RaycastHit hit;
  // Bullet gives a hit as a fraction of the ray's length, so a very long ray magnifies rounding;
  // the tolerance below is 1e-2 instead of 1e-3 for that reason.
  ASSERT_TRUE(physics().Raycast({0, 0, 0}, {0, 0, 1}, inf, hit)) << "an endless ray is clamped, not refused";
  EXPECT_NEAR(hit.distance, 4.5f, 1e-2f);
}

TEST_F(PhysicsRaycast, StartingInsideAColliderDoesNotReportIt) {
  // The ray starts at the centre of this box and leaves through its face at z = 2, which must not
  // count as a hit either.
  Box("around", {0, 0, 0}, Vec3(4));
  Box("ahead", {0, 0, 10}, Vec3(1));
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.collider->name(), "ahead");
  auto all = physics().RaycastAll({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].collider->name(), "ahead");
}

TEST_F(PhysicsRaycast, RaycastPastGoesThroughEveryColliderOfOneHierarchyOnly) {
  auto* body = Box("body", {0, 0, 2}, Vec3(1));
  auto* arm = Box("arm", {0, 0, 4}, Vec3(1));
  arm->gameObject().SetParent(&body->gameObject());
  Box("wall", {0, 0, 8}, Vec3(1));
  RaycastHit hit;
  // Only the child is named, yet its parent is passed too: the whole hierarchy is left out, not
  // just the subtree below the given object.
  ASSERT_TRUE(physics().RaycastPast(&arm->gameObject(), {0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.collider->name(), "wall") << "the body and its arm are passed, from any object of them";
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
  // The wall's face is at 7.5, beyond this limit, so a hit could only come from the body (at 1.5)
  // or the arm (at 3.5).
  EXPECT_FALSE(physics().RaycastPast(&body->gameObject(), {0, 0, 0}, {0, 0, 1}, 7, hit)) << "nothing else within 7";
  ASSERT_TRUE(physics().RaycastPast(nullptr, {0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.collider->name(), "body") << "passing nothing, it is a plain ray";
}

TEST_F(PhysicsRaycast, AllHitsOnePerColliderNearestFirstTiesInCreationOrder) {
  // Created first but farther away, so creation order alone would put it in the wrong place. The
  // two ties share a near face at 4.5, as the extra height of tieB is along y.
  Box("third", {0, 0, 10}, Vec3(1));
  Box("tieA", {0, 0, 5}, Vec3(1));
  Box("tieB", {0, 0, 5}, Vec3(1, 2, 1));
  // Two parallel quads in one mesh: one hit, the nearer.
  engine::GameObject* o = world().CreateObject("mesh");
  auto* mesh = o->AddComponent<engine::MeshCollider>();
  mesh->vertices = {{-1, -1, 20}, {1, -1, 20}, {1, 1, 20}, {-1, 1, 20},
                    {-1, -1, 21}, {1, -1, 21}, {1, 1, 21}, {-1, 1, 21}};
  // Two triangles per quad, and the ray at x = y = 0 runs through the diagonal they share. Several
  // triangles can be struck, but the collider must appear once, at 20 and not 21.
  mesh->triangles = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  mesh->Rebuild();
  auto all = physics().RaycastAll({0, 0, 0}, {0, 0, 1}, 100);
  std::vector<std::string> names;
  for (const RaycastHit& h : all) names.push_back(h.collider->name());
  EXPECT_EQ(names, (std::vector<std::string>{"tieA", "tieB", "third", "mesh"}));
  ASSERT_EQ(all.size(), 4u);
  EXPECT_NEAR(all[3].distance, 20, 1e-3f);
  EXPECT_NEAR(all[2].distance, 9.5f, 1e-3f);
}

TEST_F(PhysicsRaycast, FindsTheRightColliderOfABody) {
  // Both boxes end up in one rigidbody, so a hit on the body has to be traced back to the box that
  // was struck.
  engine::GameObject* o = world().CreateObject("body");
  auto* front = o->AddComponent<engine::BoxCollider>();
  front->center = {0, 0, -2};
  front->Rebuild();
  auto* back = o->AddComponent<engine::BoxCollider>();
  back->center = {0, 0, 2};
  back->Rebuild();
  auto* body = o->AddComponent<engine::Rigidbody>();
  body->useGravity = false;
  body->Rebuild();
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast({0, 0, 10}, {0, 0, -1}, 100, hit));
  EXPECT_EQ(hit.collider, back);
  EXPECT_EQ(hit.rigidbody(), body);
  ASSERT_TRUE(physics().Raycast({0, 0, -10}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.collider, front);
  // Hits are counted per collider, not per body.
  EXPECT_EQ(physics().RaycastAll({0, 0, -10}, {0, 0, 1}, 100).size(), 2u);
}

TEST_F(PhysicsRaycast, HitsTerrainAtItsSampledHeight) {
  engine::GameObject* o = world().CreateObject("terrain");
  o->transform().SetPosition({100, 0, 100});
  auto* terrain = o->AddComponent<engine::TerrainCollider>();
  terrain->resolution = 2;
  terrain->size = {10, 4, 10};
  // Samples run along x first, then z, and are scaled by size.y: the row at z = 100 has height 0,
  // the row at z = 110 has height 4. At z = 107.5 that gives 0.75 * 4 = 3.
  terrain->heights = {0, 0, 1, 1};  // rises along z
  terrain->Rebuild();
  struct Case {
    float x, z, height;
  };
  for (Case c : {Case{101, 101, 0.4f}, Case{105, 105, 2}, Case{109, 107.5f, 3}}) {
    SCOPED_TRACE(c.z);
    RaycastHit hit;
    ASSERT_TRUE(physics().Raycast({c.x, 50, c.z}, {0, -1, 0}, 100, hit));
    EXPECT_NEAR(hit.point.y, c.height, 1e-3f);
    EXPECT_EQ(hit.collider, terrain);
  }
  RaycastHit hit;
  // The terrain extends from its object's origin rather than around it, so x = 99 is one unit
  // outside the edge at 100.
  EXPECT_FALSE(physics().Raycast({99, 50, 105}, {0, -1, 0}, 100, hit)) << "beside the terrain";
}

class PhysicsOverlap : public PhysicsScene {};

TEST_F(PhysicsOverlap, SphereFindsEachColliderOnceInCreationOrder) {
  Box("a", {1, 0, 0}, Vec3(1));
  Box("far", {10, 0, 0}, Vec3(1));
  Box("trigger", {0, 1, 0}, Vec3(1), 0, true);
  engine::GameObject* o = world().CreateObject("mesh");
  auto* mesh = o->AddComponent<engine::MeshCollider>();
  // A flat quad at y = -0.5 that cuts through the sphere; both its triangles are touched, but the
  // mesh may be listed only once.
  mesh->vertices = {{-1, -0.5f, -1}, {1, -0.5f, -1}, {1, -0.5f, 1}, {-1, -0.5f, 1}};
  mesh->triangles = {0, 2, 1, 0, 3, 2};
  mesh->Rebuild();
  Box("b", {-1, 0, 0}, Vec3(1), 4);
  auto names = [&](uint32_t mask, QueryTriggers triggers) {
    std::vector<std::string> out;
    for (engine::Collider* c : physics().OverlapSphere({0, 0, 0}, 1, mask, triggers)) out.push_back(c->name());
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(engine::kAllLayers, QueryTriggers::Ignore), (Names{"a", "mesh", "b"}));
  EXPECT_EQ(names(engine::kAllLayers, QueryTriggers::Collide), (Names{"a", "trigger", "mesh", "b"}));
  EXPECT_EQ(names(1u << 4, QueryTriggers::Ignore), (Names{"b"}));
  // A negative or NaN radius gives an empty result, just like a valid sphere with nothing near it.
  EXPECT_TRUE(physics().OverlapSphere({0, 0, 0}, -1).empty());
  EXPECT_TRUE(physics().OverlapSphere({0, 0, 0}, std::numeric_limits<float>::quiet_NaN()).empty());
  EXPECT_TRUE(physics().OverlapSphere({0, 50, 0}, 1).empty());
}

TEST_F(PhysicsOverlap, DisabledAndInactiveCollidersTakeNoPart) {
  auto* a = Box("a", {0, 0, 0}, Vec3(1));
  auto* b = Box("b", {0, 0, 0}, Vec3(1));
  // Both ways of leaving take effect at once: no step runs between here and the queries.
  a->SetEnabled(false);
  b->gameObject().SetActive(false);
  EXPECT_TRUE(physics().OverlapSphere({0, 0, 0}, 1).empty());
  RaycastHit hit;
  EXPECT_FALSE(physics().Raycast({0, 0, -5}, {0, 0, 1}, 10, hit));
  a->SetEnabled(true);
  b->gameObject().SetActive(true);
  EXPECT_EQ(physics().OverlapSphere({0, 0, 0}, 1).size(), 2u);
  ASSERT_TRUE(physics().Raycast({0, 0, -5}, {0, 0, 1}, 10, hit));
  EXPECT_EQ(hit.collider, a) << "re-enabled, it keeps its creation order";
}

// Scenery is read again only when its transform changes; each way of changing one must reach the
// next step's queries.
class PhysicsScenery : public PhysicsScene {};

TEST_F(PhysicsScenery, MovedSceneryIsSeenWhereItWentAfterTheNextStep) {
  auto* crate = Box("crate", {0, 0, 0}, Vec3(1));
  Step(3);
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast({0, 0, -5}, {0, 0, 1}, 10, hit));
  crate->transform().SetPosition({10, 0, 0});
  Step();
  EXPECT_FALSE(physics().Raycast({0, 0, -5}, {0, 0, 1}, 10, hit)) << "gone from where it stood";
  ASSERT_TRUE(physics().Raycast({10, 0, -5}, {0, 0, 1}, 10, hit));
  EXPECT_EQ(hit.collider, crate);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  crate->transform().SetEulerAngles({0, 45, 0});  // turned: its corner comes nearer
  Step();
  ASSERT_TRUE(physics().Raycast({10, 0, -5}, {0, 0, 1}, 10, hit));
  // Turned by 45 degrees, the unit box points an edge at the ray. Half its diagonal is sqrt(0.5),
  // about 0.707, so the distance is about 4.293.
  EXPECT_NEAR(hit.distance, 5 - std::sqrt(0.5f), 1e-3f);
  EXPECT_EQ(physics().OverlapSphere({10, 0, 0}, 0.1f).size(), 1u);
}

TEST_F(PhysicsScenery, ParentMovedScaledOrChangedCarriesItsChildren) {
  engine::GameObject* level = world().CreateObject("level");
  engine::GameObject* other = world().CreateObject("other");
  other->transform().SetPosition({0, 0, 20});
  auto* crate = Box("crate", {0, 0, 0}, Vec3(1));
  crate->gameObject().SetParent(level, false);
  Step(2);
  RaycastHit hit;
  level->transform().SetPosition({5, 0, 0});
  Step();
  ASSERT_TRUE(physics().Raycast({5, 0, -5}, {0, 0, 1}, 10, hit)) << "the parent's move carried it";
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  level->transform().SetLocalScale(Vec3(2));
  Step();
  ASSERT_TRUE(physics().Raycast({5, 0, -5}, {0, 0, 1}, 10, hit)) << "the parent's scale grew it";
  // Doubled by its parent, the crate reaches 1 from its centre instead of 0.5, hence 5 - 1.
  EXPECT_NEAR(hit.distance, 4, 1e-3f);
  // Nothing is set on the crate's own transform here, so the change of parent alone must mark its
  // pose as changed. The doubled scale goes with the old parent, which brings the distance back to
  // 4.5.
  crate->gameObject().SetParent(other, false);  // the same local pose under another parent
  Step();
  EXPECT_FALSE(physics().Raycast({5, 0, -5}, {0, 0, 1}, 10, hit));
  ASSERT_TRUE(physics().Raycast({0, 0, 15}, {0, 0, 1}, 10, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

TEST_F(PhysicsScenery, ScaledSceneryIsRebuiltOnceAndKeepsItsSize) {
  auto* crate = Box("crate", {0, 0, 0}, Vec3(1));
  Step();
  crate->transform().SetLocalScale({3, 1, 3});
  Step();
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast({0, 0, -5}, {0, 0, 1}, 10, hit));
  EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
  // Half of 3 is 1.5, giving 3.5. Were the scale applied again to the built shape, the half width
  // would be 4.5 and the distance 0.5.
  Step(3);  // standing still, it keeps the rebuilt shape
  ASSERT_TRUE(physics().Raycast({0, 0, -5}, {0, 0, 1}, 10, hit));
  EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
  // Going back to scale 1 must restore the authored size, so the shape is built from the size
  // field and not from the previous shape.
  crate->transform().SetLocalScale(Vec3(1));
  Step();
  ASSERT_TRUE(physics().Raycast({0, 0, -5}, {0, 0, 1}, 10, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

TEST_F(PhysicsScenery, MovedWhileDisabledComesBackWhereItIs) {
  auto* crate = Box("crate", {0, 0, 0}, Vec3(1));
  Step();
  crate->SetEnabled(false);
  crate->transform().SetPosition({10, 0, 0});
  // A step while disabled must neither bring the crate back nor use up the move, which still has
  // to show when it is enabled.
  Step();
  RaycastHit hit;
  EXPECT_FALSE(physics().Raycast({10, 0, -5}, {0, 0, 1}, 10, hit));
  crate->SetEnabled(true);
  ASSERT_TRUE(physics().Raycast({10, 0, -5}, {0, 0, 1}, 10, hit)) << "at once, before any step";
  EXPECT_EQ(hit.collider, crate);
  // The same again through the object's active flag instead of the component's enabled flag, this
  // time checked after a step.
  crate->gameObject().SetActive(false);
  crate->transform().SetPosition({20, 0, 0});
  Step();
  crate->gameObject().SetActive(true);
  Step();
  EXPECT_FALSE(physics().Raycast({10, 0, -5}, {0, 0, 1}, 10, hit));
  ASSERT_TRUE(physics().Raycast({20, 0, -5}, {0, 0, 1}, 10, hit));
  EXPECT_EQ(hit.collider, crate);
}

}  // namespace
