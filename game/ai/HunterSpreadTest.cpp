// Where a server's extra hunters stand: drawn from a seed over the level's box, on its ground, away
// from the player spawn points, as many as asked; then the same on a world with a floor, a block
// and their navmesh.
#include "game/ai/HunterSpread.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "game/world/PlayerSpawner.h"
#include "tests/support/Devices.h"

namespace {

using engine::Vec3;
using game::HunterSpread;

// A hill of ground inside a disc of radius 80 about the origin: y = 2 + 0.1 x.
std::optional<Vec3> Hill(float x, float z) {
  if (x * x + z * z > 80.f * 80.f) return std::nullopt;
  return Vec3(x, 2 + 0.1f * x, z);
}

HunterSpread::Area Box100() {
  HunterSpread::Area area;
  area.min = {-100, -20, -100};
  area.max = {100, 20, 100};
  area.keepClear = {{0, 2, 0}, {40, 6, 0}};
  area.clearance = 15;
  return area;
}

float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(HunterSpread, AsManyAsAskedInsideTheBoxOnTheGroundAndClearOfTheSpawns) {
  const HunterSpread::Area area = Box100();
  const std::vector<HunterSpread::Place> places = HunterSpread::Places(area, Hill, 500, 7);
  ASSERT_EQ(places.size(), 500u);
  int runners = 0;
  for (const HunterSpread::Place& p : places) {
    EXPECT_GE(p.position.x, -100);
    EXPECT_LE(p.position.x, 100);
    EXPECT_GE(p.position.z, -100);
    EXPECT_LE(p.position.z, 100);
    const std::optional<Vec3> ground = Hill(p.position.x, p.position.z);
    ASSERT_TRUE(ground) << "off the ground at " << p.position.x << ", " << p.position.z;
    EXPECT_FLOAT_EQ(p.position.y, ground->y);
    for (Vec3 spawn : area.keepClear) EXPECT_GE(Flat(p.position, spawn), 15.f);
    EXPECT_GE(p.yaw, 0);
    EXPECT_LT(p.yaw, 360);
    runners += p.runner;
  }
  EXPECT_GT(runners, 25) << "about one in ten runs";
  EXPECT_LT(runners, 80);
  // Spread, not heaped: every quarter of the disc has its share.
  int quarters[4] = {};
  for (const HunterSpread::Place& p : places) ++quarters[(p.position.x >= 0) * 2 + (p.position.z >= 0)];
  for (int q : quarters) EXPECT_GT(q, 80) << q;
}

TEST(HunterSpread, TheSameSeedGivesTheSamePlacesAnotherSeedOthers) {
  const std::vector<HunterSpread::Place> a = HunterSpread::Places(Box100(), Hill, 40, 1);
  const std::vector<HunterSpread::Place> b = HunterSpread::Places(Box100(), Hill, 40, 1);
  const std::vector<HunterSpread::Place> c = HunterSpread::Places(Box100(), Hill, 40, 2);
  ASSERT_EQ(a.size(), 40u);
  ASSERT_EQ(b.size(), 40u);
  ASSERT_EQ(c.size(), 40u);
  int same = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position);
    EXPECT_EQ(a[i].yaw, b[i].yaw);
    EXPECT_EQ(a[i].runner, b[i].runner);
    same += a[i].position == c[i].position;
  }
  EXPECT_EQ(same, 0);
  // A longer list from the same seed begins with the shorter one.
  const std::vector<HunterSpread::Place> longer = HunterSpread::Places(Box100(), Hill, 60, 1);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(longer[i].position, a[i].position);
}

TEST(HunterSpread, NothingOrFewerWhereThereIsNoRoom) {
  struct Case {
    const char* what;
    HunterSpread::Area area;
    HunterSpread::Ground ground;
    int count;
    size_t atMost;
  };
  HunterSpread::Area insideOut = Box100();
  std::swap(insideOut.min.x, insideOut.max.x);
  HunterSpread::Area everywhereClear = Box100();
  everywhereClear.clearance = 1000;
  HunterSpread::Area notFinite = Box100();
  notFinite.max.z = std::nanf("");
  HunterSpread::Area belowTheGround = Box100();
  belowTheGround.max.y = 1;  // the hill stands at 2 + 0.1 x: only its western foot is inside
  const Case cases[] = {
      {"none asked", Box100(), Hill, 0, 0},
      {"a count below zero", Box100(), Hill, -5, 0},
      {"an inside-out box", insideOut, Hill, 10, 0},
      {"a box that is not finite", notFinite, Hill, 10, 0},
      {"no ground function", Box100(), HunterSpread::Ground(), 10, 0},
      {"no ground anywhere", Box100(), [](float, float) { return std::optional<Vec3>(); }, 10, 0},
      {"every point near a spawn", everywhereClear, Hill, 10, 0},
  };
  for (const Case& c : cases) EXPECT_LE(HunterSpread::Places(c.area, c.ground, c.count, 3).size(), c.atMost) << c.what;
  // Ground above the box's top does not count: what is left is the hill's low side.
  for (const HunterSpread::Place& p : HunterSpread::Places(belowTheGround, Hill, 50, 3)) EXPECT_LE(p.position.y, 1.f);
}

// A 60 x 60 floor at y = 0 with a 6 x 3 x 6 block on it and a thin 0.4 m post, solid to physics,
// and the navmesh built from the same shapes; one player spawn point near a corner.
class HunterSpreadWorld : public ::testing::Test {
 protected:
  HunterSpreadWorld() : scope_(devices_[0]) {
    Solid({0, -0.1f, 0}, {60, 0.2f, 60});
    Solid({10, 1.5f, 10}, {6, 3, 6});
    Solid({-10, 2, -10}, {0.4f, 4, 0.4f});
    engine::NavGeometry g;
    g.AddQuad({-30, -30}, {30, 30}, 0);
    g.AddBox({10, 1.5f, 10}, {6, 3, 6});
    g.AddBox({-10, 2, -10}, {0.4f, 4, 0.4f});
    engine::NavMeshBuildResult built = engine::BuildNavMesh(g, {});
    EXPECT_TRUE(built.mesh) << built.error;
    if (built.mesh) engine::NavSystem::Of(world()).Install(std::move(built.mesh));
    engine::GameObject* spawn = world().CreateObject("Spawn");
    spawn->transform().SetPosition({-25, 0, 25});
    spawn->AddComponent<game::PlayerSpawner>();
    world().Step(0.02f);
  }
  engine::World& world() { return devices_[0]; }
  void Solid(Vec3 center, Vec3 size) {
    engine::GameObject* o = world().CreateObject("Solid");
    o->transform().SetPosition(center);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->size = size;
    box->Rebuild();
  }

  support::Devices devices_{1};
  engine::World::Scope scope_;
};

TEST_F(HunterSpreadWorld, TheLevelsAreaIsItsNavmeshWithItsSpawnPointsKeptClear) {
  std::optional<HunterSpread::Area> area = HunterSpread::LevelArea(world());
  ASSERT_TRUE(area);
  // The navmesh keeps an agent's radius from the floor's edge.
  EXPECT_NEAR(area->min.x, -30, 1.f);
  EXPECT_NEAR(area->max.x, 30, 1.f);
  EXPECT_NEAR(area->min.z, -30, 1.f);
  EXPECT_NEAR(area->max.z, 30, 1.f);
  EXPECT_GE(area->max.y, 3.f) << "the block's top is on the navmesh";
  ASSERT_EQ(area->keepClear.size(), 1u);
  EXPECT_EQ(area->keepClear[0], Vec3(-25, 0, 25));
}

TEST_F(HunterSpreadWorld, GroundIsTheSurfaceBelowWhereTheNavmeshLies) {
  const HunterSpread::Area area = *HunterSpread::LevelArea(world());
  struct Case {
    float x, z;
    std::optional<float> y;  // where it stands, or no place
    const char* what;
  };
  const Case cases[] = {
      {0, 0, 0.05f, "the open floor"},
      {10, 10, 3.05f, "the block's top, which the navmesh walks"},
      {-10, -10, std::nullopt, "the post's top: too small for the navmesh"},
      {13.1f, 10, std::nullopt, "the floor hugging the block's wall, off the navmesh"},
      {29.9f, 0, std::nullopt, "the floor's edge, off the navmesh"},
      {45, 0, std::nullopt, "beyond the floor"},
  };
  for (const Case& c : cases) {
    std::optional<Vec3> at = HunterSpread::LevelGround(world(), area, c.x, c.z);
    ASSERT_EQ(at.has_value(), c.y.has_value()) << c.what;
    if (at) {
      EXPECT_NEAR(at->y, *c.y, 0.01f) << c.what;
      EXPECT_FLOAT_EQ(at->x, c.x);
      EXPECT_FLOAT_EQ(at->z, c.z);
    }
  }
  const std::vector<HunterSpread::Place> places = HunterSpread::Places(
      area, [&](float x, float z) { return HunterSpread::LevelGround(world(), area, x, z); }, 120, 11);
  ASSERT_EQ(places.size(), 120u);
  for (const HunterSpread::Place& p : places) {
    const bool onFloor = std::abs(p.position.y - 0.05f) < 0.01f;
    const bool onBlock = std::abs(p.position.y - 3.05f) < 0.01f && std::abs(p.position.x - 10) <= 3 &&
                         std::abs(p.position.z - 10) <= 3;
    EXPECT_TRUE(onFloor || onBlock) << p.position.x << ", " << p.position.y << ", " << p.position.z;
    EXPECT_GE(Flat(p.position, {-25, 0, 25}), HunterSpread::kSpawnClearance);
  }
}

TEST(HunterSpreadNoNavmesh, AWorldWithoutANavmeshHasNoAreaAndGetsNoHunters) {
  support::Devices devices(1);
  EXPECT_FALSE(HunterSpread::LevelArea(devices[0]));
  EXPECT_EQ(HunterSpread::Spawn(devices[0], 10, 1).total(), 0);
}

}  // namespace
