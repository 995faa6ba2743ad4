// The rotation conventions the game's formulas are written in, and the random source's ranges.
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "tests/support/Devices.h"

namespace {

using engine::Quat;
using engine::Vec3;
namespace math = engine::math;

// Compares each component within eps, because rotations computed in floats seldom hit the exact
// value.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The cases with two angles pin down the order. For {90, 0, 90} the roll first takes +X to +Y and
// the pitch then takes it to +Z; pitching first would leave +X where it is and end at +Y.
TEST(Rotation, EulerTurnsAboutZThenXThenY) {
  struct Case {
    Vec3 euler;
    Vec3 input;
    Vec3 expected;
  };
  const Case cases[] = {
      {{0, 90, 0}, math::kForward, math::kRight},     // yaw right: forward becomes +X
      {{90, 0, 0}, math::kForward, -math::kUp},       // pitch down: forward becomes -Y
      {{0, 0, 90}, math::kRight, math::kUp},          // roll: right becomes +Y
      {{90, 90, 0}, math::kForward, -math::kUp},      // pitch first, then yaw: still straight down
      {{0, 90, 90}, math::kRight, math::kUp},         // roll first, then yaw: up stays up
      {{90, 0, 90}, math::kRight, {0, 0, 1}},         // roll then pitch: +X goes to +Y, then to +Z
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    ExpectNear(math::Euler(c.euler) * c.input, c.expected);
  }
}

TEST(Rotation, EulerAnglesReadBackInZeroTo360) {
  const Vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {-30, 0, 0}, {45, 135, 200}, {80, 10, 5}};
  for (Vec3 e : cases) {
    Vec3 back = math::EulerAngles(math::Euler(e));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.f);
      EXPECT_LT(back[i], 360.f);
    }
    // Compares the rotations and not the angles, since different triples can describe the same
    // turn. For example, -30 comes back as 330.
    EXPECT_LT(math::Angle(math::Euler(back), math::Euler(e)), 0.01f) << e.x << "," << e.y << "," << e.z;
  }
  ExpectNear(math::EulerAngles(math::Euler(-30, 0, 0)), {330, 0, 0}, 1e-3f);
}

TEST(Rotation, LookRotationPointsForwardAlongTheDirectionWithUpUp) {
  Quat q = math::LookRotation({1, 0, 0});
  ExpectNear(q * math::kForward, {1, 0, 0});
  ExpectNear(q * math::kUp, {0, 1, 0});
  ExpectNear(q * math::kRight, {0, 0, -1});  // left-handed: facing +X, right is -Z
  ExpectNear(math::EulerAngles(q), {0, 90, 0}, 1e-3f);
  // Degenerate directions give something sane, never NaN.
  EXPECT_TRUE(math::IsFinite(math::LookRotation({0, 0, 0}) * math::kForward));
  // Forward is parallel to the default up here, so the function has to choose a right axis itself
  // and must still look along the given direction.
  ExpectNear(math::LookRotation({0, 1, 0}) * math::kForward, {0, 1, 0});
}

TEST(Transform, WorldPoseComposesThroughParents) {
  support::Devices devices(1);
  engine::World::Scope scope(devices[0]);
  auto* parent = devices[0].CreateObject("Car");
  auto* seat = devices[0].CreateObject("Seat");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetEulerAngles({0, 90, 0});
  // With false the seat does not hold on to its world pose and so takes on the car's yaw, which
  // the forward check relies on.
  seat->SetParent(parent, false);
  seat->transform().SetLocalPosition({0, 1, 2});
  // The car's yaw of 90 turns the local +Z offset of 2 into +X, so 10 + 2 gives 12, while the
  // height of 1 is unchanged.
  ExpectNear(seat->transform().position(), {12, 1, 0});
  ExpectNear(seat->transform().forward(), {1, 0, 0});
  ExpectNear(parent->transform().InverseTransformPoint(seat->transform().position()), {0, 1, 2});
  // Re-parenting keeps the world pose by default.
  seat->SetParent(nullptr);
  ExpectNear(seat->transform().position(), {12, 1, 0});
  EXPECT_FALSE(parent->SetParent(parent)) << "an object cannot be its own parent";
}

TEST(RandomSource, IntegersExcludeTheTopAndFloatsIncludeBothEnds) {
  engine::RandomSource random(7);
  bool sawMin = false, sawTop = false;
  for (int i = 0; i < 2000; ++i) {
    int v = random.Range(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 6);
    sawMin |= v == 3;
    sawTop |= v == 5;
  }
  EXPECT_TRUE(sawMin && sawTop);
  // An empty or reversed range returns its first argument.
  EXPECT_EQ(random.Range(4, 4), 4);
  EXPECT_EQ(random.Range(9, 2), 9);
  for (int i = 0; i < 2000; ++i) {
    float f = random.Range(-1.f, 1.f);
    ASSERT_GE(f, -1.f);
    ASSERT_LE(f, 1.f);
  }
  EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
  // Two sources with one seed must stay in step draw by draw, not just agree on the first value.
  engine::RandomSource a(42), b(42);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Range(0, 1000000), b.Range(0, 1000000)) << "same seed, same game";
}

TEST(Devices, EachWorldKeepsItsOwnClockRandomAndLog) {
  support::Devices devices(2);
  // Steps only the first world; the second one's clock has to stay at zero.
  devices[0].Step(0.1f);
  EXPECT_FLOAT_EQ(float(devices[0].clock().time), 0.1f);
  EXPECT_FLOAT_EQ(float(devices[1].clock().time), 0.f);
  {
    engine::World::Scope scope(devices[1]);
    engine::Log::Info("only on the client");
    EXPECT_EQ(engine::World::current(), &devices[1]);
  }
  // Closing the scope leaves no world current, as before it was opened.
  EXPECT_EQ(engine::World::current(), nullptr);
  EXPECT_TRUE(devices[1].log().Contains("only on the client"));
  EXPECT_FALSE(devices[0].log().Contains("only on the client"));
  EXPECT_NE(devices.dataFolder(0), devices.dataFolder(1));
  int rounds = 0;
  // The condition is tested before each round. It is false three times and true on the fourth
  // test, so exactly three rounds have run.
  EXPECT_TRUE(devices.StepUntil([&] { return ++rounds > 3; }, 10));
  EXPECT_EQ(devices.rounds(), 3);
  EXPECT_FALSE(devices.StepUntil([] { return false; }, 5)) << "bounded";
  // The counter runs on across calls: 3 rounds from before plus the 5 used up here.
  EXPECT_EQ(devices.rounds(), 8);
}

}  // namespace
