// The player's capsule: sliding, steps, slopes, flags, contact reports and velocity.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/CharacterController.h"
#include "engine/physics/TerrainCollider.h"
#include "tests/support/PhysicsTestScene.h"

namespace {

using engine::CharacterController;
using engine::Vec3;
using physics_test::PhysicsScene;

// Keeps copies of the contacts delivered through ControllerHitReceiver, so that a test can set
// what a receiver was told against the controller's own lastHits().
class HitLog : public engine::Component, public engine::ControllerHitReceiver {
 public:
  std::vector<engine::ControllerColliderHit> hits;
  void OnControllerColliderHit(const engine::ControllerColliderHit& hit) override { hits.push_back(hit); }
};

class CharacterControllerTest : public PhysicsScene {
 protected:
  // The floor is 1 m thick and centred at y = -0.5, so its top lies at y = 0 and the heights in
  // these tests are measured from there.
  CharacterControllerTest() { Box("floor", {0, -0.5f, 0}, Vec3(50, 1, 50)); }

  // A 2 m capsule standing on the floor at (x, z): its object's origin is its middle.
  CharacterController* Player(float x = 0, float z = 0) {
    engine::GameObject* o = world().CreateObject("player");
    // Half the default height of 2 is 1, so the feet start 0.02 above the floor. That is more than
    // the skinWidth of 0.01, and the capsule begins clear of the ground.
    o->transform().SetPosition({x, 1.02f, z});
    return o->AddComponent<CharacterController>();
  }
  // Walks `steps` moves of `stride` with a little gravity, as the game's player does.
  void Walk(CharacterController& c, Vec3 stride, int steps) {
    // The flags describe the last Move alone, so the downward 0.1 has to be part of every move.
    // With a purely level stride the floor would not be pressed on, and isGrounded() could not be
    // relied on after the walk.
    for (int i = 0; i < steps; ++i) c.Move(stride + Vec3(0, -0.1f, 0));
  }
};

TEST_F(CharacterControllerTest, SlidesAlongAWallItWalksInto) {
  Box("wall", {0, 1, 3}, Vec3(20, 2, 1));  // its face at z = 2.5
  auto* player = Player();
  // Forty strides of 0.1 ask for 4 m along both x and z. The wall's face at 2.5 less the radius of
  // 0.5 stops z at 2.0, while x stays free to come close to 4.
  Walk(*player, {0.1f, 0, 0.1f}, 40);
  Vec3 p = player->transform().position();
  EXPECT_NEAR(p.z, 2.0f, 0.03f) << "held off the wall by its radius";
  EXPECT_GT(p.x, 3.5f) << "kept moving along the wall";
  EXPECT_NEAR(p.y, 1.0f, 0.05f);
  EXPECT_TRUE(player->collisionFlags() & engine::kCollidedSides);
  EXPECT_TRUE(player->isGrounded());
}

TEST_F(CharacterControllerTest, ClimbsStepsUpToItsStepOffset) {
  struct Case {
    float stepHeight;
    bool climbs;
  };
  // Two heights lie below the stepOffset of 0.3 and two above it, so both outcomes are covered on
  // either side of the limit.
  for (Case c : {Case{0.1f, true}, Case{0.25f, true}, Case{0.5f, false}, Case{1.0f, false}}) {
    SCOPED_TRACE(c.stepHeight);
    // Centred at half its height, the step rests on the floor and covers z = 2 to 4. A blocked
    // capsule therefore stops at 2 - 0.5 = 1.5, and one that climbs 0.25 has its middle at 1.25.
    auto* step = Box("step", {0, c.stepHeight / 2, 3}, Vec3(4, c.stepHeight, 2));
    auto* player = Player();
    player->stepOffset = 0.3f;
    Walk(*player, {0, 0, 0.1f}, 40);
    Vec3 p = player->transform().position();
    if (c.climbs) {
      EXPECT_NEAR(p.y, 1 + c.stepHeight, 0.05f);
      EXPECT_GT(p.z, 3.0f);
    } else {
      EXPECT_NEAR(p.y, 1, 0.05f);
      EXPECT_NEAR(p.z, 1.5f, 0.05f) << "stopped at the step's face";
    }
    // The next case builds at the same place, so this step and player have to be gone first; a
    // leftover high step would block a case that ought to climb.
    world().Destroy(&step->gameObject());
    world().Destroy(&player->gameObject());
    Step();
  }
}

TEST_F(CharacterControllerTest, SlopeLimitDecidesWhichSlopesItWalksUp) {
  struct Case {
    float degrees;
    bool climbs;
  };
  for (Case c : {Case{20, true}, Case{40, true}, Case{60, false}, Case{75, false}}) {
    SCOPED_TRACE(c.degrees);
    // A long board tilted up along +z, its lower edge buried at z = 2.
    engine::GameObject* ramp = world().CreateObject("ramp");
    float rad = c.degrees * engine::math::kDeg2Rad;
    // The centre is placed so that the lower edge of the board's top face comes out at y = 0 and z
    // = 2 - 0.5 * sin(angle). At 20 degrees that is z = 1.83, which leaves no lip to step over at
    // the foot.
    ramp->transform().SetPosition({0, std::sin(rad) * 5 - std::cos(rad) * 0.5f, 2 + std::cos(rad) * 5});
    ramp->transform().SetEulerAngles({-c.degrees, 0, 0});
    auto* board = ramp->AddComponent<engine::BoxCollider>();
    board->size = {6, 1, 10};
    // The size was changed after the collider had been added, so the shape has to be built again
    // before the player meets the board.
    board->Rebuild();
    auto* player = Player();
    player->slopeLimit = 45;
    Walk(*player, {0, 0, 0.1f}, 60);
    float y = player->transform().position().y;
    // The limit for a refused slope is 1.35: the middle at 1 when standing on the floor, the
    // default stepOffset of 0.3, and 0.05 of tolerance.
    if (c.climbs)
      EXPECT_GT(y, 2.0f) << "walked up the slope";
    else
      EXPECT_LT(y, 1.35f) << "held at the foot, at most a step up";
    world().Destroy(ramp);
    world().Destroy(&player->gameObject());
    Step();
  }
}

TEST_F(CharacterControllerTest, FlagsSayWhichSidesTouched) {
  Box("wall", {3, 1, 0}, Vec3(1, 10, 10));   // face at x = 2.5
  Box("ceiling", {-5, 2.6f, 0}, Vec3(4, 1, 4));  // underside at y = 2.1
  struct Case {
    const char* name;
    Vec3 start;
    Vec3 motion;
    uint8_t flags;
  };
  // Each start leaves a small gap that the motion overruns, except in the air. At x = 1.9 the
  // capsule's side is at 2.4, 0.1 short of the wall; at y = 1.02 its top is at 2.02, 0.08 below
  // the ceiling. The level move into the wall must not report the floor 0.02 beneath it.
  const Case cases[] = {
      {"standing with gravity", {0, 1.02f, 0}, {0, -0.2f, 0}, engine::kCollidedBelow},
      {"walking into the wall", {1.9f, 1.02f, 0}, {0.5f, 0, 0}, engine::kCollidedSides},
      {"jumping into the ceiling", {-5, 1.02f, 0}, {0, 0.5f, 0}, engine::kCollidedAbove},
      {"in the air", {0, 10, 0}, {0.1f, -0.1f, 0}, engine::kCollidedNone},
      {"into the wall on the ground", {1.9f, 1.02f, 0}, {0.5f, -0.2f, 0},
       uint8_t(engine::kCollidedSides | engine::kCollidedBelow)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* player = Player();
    player->transform().SetPosition(c.start);
    // The transform was set directly, and physics reads transforms once a step, so a step comes
    // before the move.
    Step();
    // The whole value is compared instead of single bits, so a side reported by mistake fails too.
    EXPECT_EQ(player->Move(c.motion), c.flags);
    EXPECT_EQ(player->collisionFlags(), c.flags);
    world().Destroy(&player->gameObject());
    Step();
  }
}

TEST_F(CharacterControllerTest, ReportsEachContactAndItsVelocity) {
  auto* wall = Box("wall", {0, 1, 3}, Vec3(20, 2, 1));
  auto* player = Player();
  auto* log = player->gameObject().AddComponent<HitLog>();
  // The velocity is the displacement divided by this time: about 1.99 m in 0.1 s gives about 19.9
  // m/s.
  world().clock().deltaTime = 0.1f;  // the frame the move happens in
  Vec3 before = player->transform().position();
  // One move long enough to meet both surfaces: the floor is 0.02 below and the wall stops the
  // capsule after about 2 of the 3 m.
  player->Move({0, -0.1f, 3});
  Vec3 moved = player->transform().position() - before;
  ASSERT_EQ(log->hits.size(), player->lastHits().size());
  bool sawWall = false, sawFloor = false;
  for (const auto& hit : log->hits) {
    EXPECT_EQ(hit.controller, player);
    if (hit.collider == wall) {
      sawWall = true;
      EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
      EXPECT_NEAR(hit.point.z, 2.5f, 0.02f);
      EXPECT_NEAR(hit.moveDirection.z, 1, 1e-3f);
    } else if (hit.collider->name() == "floor") {
      sawFloor = true;
      EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
      // The motion as a whole has a y direction of only about -0.03, so a value of -1 requires the
      // downward part to be carried out as a move of its own.
      EXPECT_NEAR(hit.moveDirection.y, -1, 1e-3f);
    }
  }
  EXPECT_TRUE(sawWall);
  EXPECT_TRUE(sawFloor);
  EXPECT_NEAR(player->velocity().z, moved.z / 0.1f, 1e-3f);
  EXPECT_NEAR(moved.z, 2 - player->skinWidth, 0.02f) << "up to the wall, less the radius and skin";
}

// Another character's upright capsule is met by its own formula: the same stop, slide and push out
// as any solid, from the side, from above and from inside.
TEST_F(CharacterControllerTest, MeetsAnotherCharactersCapsuleAsASolid) {
  auto* standing = Player(0, 3);
  auto* walker = Player(0, 0);
  Walk(*walker, {0, 0, 0.1f}, 40);
  EXPECT_NEAR(walker->transform().position().z, 2.0f, 0.03f) << "held off by both radii";
  EXPECT_NEAR(walker->transform().position().x, 0, 1e-3f) << "head on, nothing to slide along";
  EXPECT_TRUE(walker->collisionFlags() & engine::kCollidedSides);
  ASSERT_FALSE(walker->lastHits().empty());
  EXPECT_EQ(walker->lastHits().front().collider, standing);
  EXPECT_NEAR(walker->lastHits().front().normal.z, -1, 1e-3f);
  EXPECT_NEAR(walker->lastHits().front().point.z, 2.5f, 0.03f) << "on the standing capsule's skin";

  // Off centre it slides round the other and goes on.
  walker->transform().SetPosition({0.4f, 1.02f, 0});
  Walk(*walker, {0, 0, 0.1f}, 60);
  EXPECT_GT(walker->transform().position().z, 4.5f);
  EXPECT_GT(walker->transform().position().x, 0.9f) << "went round on its own side";

  // Dropped on the other's head it lands there, a whole character higher.
  walker->transform().SetPosition({0, 3.5f, 3});
  Walk(*walker, {0, 0, 0}, 20);
  EXPECT_NEAR(walker->transform().position().y, 3.02f, 0.05f);
  EXPECT_TRUE(walker->isGrounded());

  // Put half inside the other, or right on its spot, its next move pushes it out sideways: never
  // up onto the other's head.
  for (float offset : {0.3f, 0.f}) {
    SCOPED_TRACE(offset);
    walker->transform().SetPosition({offset, 1.02f, 3});
    walker->Move({0, -0.1f, 0});
    const Vec3 apart = walker->transform().position() - standing->transform().position();
    EXPECT_GE(std::hypot(apart.x, apart.z), 1.0f - 1e-3f);
    EXPECT_NEAR(walker->transform().position().y, 1.02f, 0.1f);
  }
}

// On a terrain the capsule lands on and walks over the sampled surface, flat or sloped, and is held
// off a terrain's rise like any slope: where the samples under it are all one height, the capsule
// meets their plane by formula, elsewhere by Bullet's cast, and both must agree with the samples.
TEST_F(CharacterControllerTest, LandsAndWalksOnATerrainFlatOrSloped) {
  engine::GameObject* o = world().CreateObject("terrain");
  o->transform().SetPosition({100, 2, 100});
  auto* terrain = o->AddComponent<engine::TerrainCollider>();
  terrain->resolution = 5;
  terrain->size = {40, 8, 40};  // cells of 10 units, 8 units high at 1
  // Rows along z: flat at 0.25 (2 units) for two cells, then a gentle rise to 0.5, flat again.
  terrain->heights = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f,  //
                      0.25f, 0.25f, 0.25f, 0.25f, 0.25f,  //
                      0.25f, 0.25f, 0.25f, 0.25f, 0.25f,  //
                      0.5f,  0.5f,  0.5f,  0.5f,  0.5f,   //
                      0.5f,  0.5f,  0.5f,  0.5f,  0.5f};
  terrain->Rebuild();
  auto* player = world().CreateObject("player")->AddComponent<CharacterController>();
  player->transform().SetPosition({115, 9, 105});
  Walk(*player, {0, 0, 0}, 80);
  EXPECT_NEAR(player->transform().position().y, 4 + 1, 0.03f) << "landed on the flat samples at 4";
  EXPECT_TRUE(player->isGrounded());
  ASSERT_FALSE(player->lastHits().empty());
  EXPECT_EQ(player->lastHits().back().collider, terrain);
  EXPECT_NEAR(player->lastHits().back().normal.y, 1, 1e-3f);
  EXPECT_NEAR(player->lastHits().back().point.y, 4, 0.03f);
  // Up the rise (2 units over 10) and onto the upper flat at 6.
  Walk(*player, {0, 0, 0.1f}, 280);
  EXPECT_NEAR(player->transform().position().z, 133, 0.05f) << "walked up it unhindered";
  EXPECT_NEAR(player->transform().position().y, 6 + 1, 0.05f);
  EXPECT_TRUE(player->isGrounded());
  // Back down the rise to the lower flat.
  Walk(*player, {0, 0, -0.1f}, 280);
  EXPECT_NEAR(player->transform().position().z, 105, 0.05f);
  EXPECT_NEAR(player->transform().position().y, 4 + 1, 0.05f);
  EXPECT_TRUE(player->isGrounded());
  // Put into the ground, its next move lifts it out.
  player->transform().SetPosition({115, 4.7f, 105});
  player->Move({0, -0.1f, 0});
  EXPECT_NEAR(player->transform().position().y, 5, 0.05f);
  // Past the terrain's edge nothing holds it up.
  player->transform().SetPosition({141, 5.02f, 105});
  Walk(*player, {0, 0, 0}, 10);
  EXPECT_LT(player->transform().position().y, 4.5f);
  EXPECT_FALSE(player->isGrounded());
}

TEST_F(CharacterControllerTest, DisabledOrBadMovesGoNowhere) {
  auto* player = Player();
  Vec3 start = player->transform().position();
  EXPECT_EQ(player->Move({std::nanf(""), 0, 0}), engine::kCollidedNone);
  player->SetEnabled(false);
  EXPECT_EQ(player->Move({1, 0, 0}), engine::kCollidedNone);
  // Neither refused move may shift the object at all, so the position is compared exactly and
  // without a tolerance.
  EXPECT_EQ(player->transform().position(), start);
  EXPECT_EQ(player->velocity(), Vec3(0));
}

}  // namespace

namespace {

// A character's hit boxes ride inside and around its capsule: they never block it, while the
// same box belonging to another object does.
TEST_F(CharacterControllerTest, WalksThroughTheCollidersOfItsOwnHierarchyButNotAnothers) {
  for (bool own : {true, false}) {
    SCOPED_TRACE(own ? "its own hit box" : "another's box");
    auto* player = Player(own ? -10 : 10, 0);
    auto* box = Box("HitBox", player->transform().position() + Vec3(0, 0, 0.6f), Vec3(0.5f, 0.6f, 0.3f));
    if (own) box->gameObject().SetParent(&player->gameObject());
    Walk(*player, {0, 0, 0.1f}, 10);
    float moved = player->transform().position().z;
    if (own)
      EXPECT_GT(moved, 0.9f) << "the box moved along with it";
    else
      EXPECT_LT(moved, 0.2f) << "held off by the box in front";
  }
}

}  // namespace
