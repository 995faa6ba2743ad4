// The lift: to the far end and back once a period, easing at the ends.
#include <gtest/gtest.h>

#include "game/world/PlatformMover.h"
#include "tests/support/Devices.h"

namespace {

TEST(PlatformMover, GoesToTheFarEndInHalfAPeriodAndComesBack) {
  support::DevicesOptions options;
  options.frameTime = 0.02f;  // one physics step a frame
  support::Devices devices(1, options);
  engine::World& world = devices[0];
  game::PlatformMover* lift = nullptr;
  {
    engine::World::Scope scope(world);
    engine::GameObject* object = world.CreateObject("Lift");
    object->transform().SetPosition({2, 1, 3});
    lift = object->AddComponent<game::PlatformMover>();
    lift->Travel = {0, 5, 0};
    lift->Period = 4;
  }
  auto height = [&] { return lift->transform().position().y; };
  struct Check {
    float seconds;  // since the start
    float y;
  };
  // The expected heights follow the mover's cosine with a period of 4 s: a quarter period gives
  // 0.5 of the 5 units, so 1 + 2.5, and half a period gives all 5. The check at 6 s covers the
  // wrap, since 6 modulo 4 is 2, the far end again.
  const Check checks[] = {{1, 1 + 2.5f}, {2, 1 + 5}, {3, 1 + 2.5f}, {4, 1}, {6, 1 + 5}};
  float elapsed = 0;
  for (const Check& c : checks) {
    // Adding 0.02f repeatedly drifts, so the small margin stops a sum just below the target from
    // causing one more step. At mid-travel a step moves the lift about 0.08, more than the 0.05
    // allowed below.
    while (elapsed + 1e-4f < c.seconds) {
      devices.Step();
      elapsed += 0.02f;
    }
    EXPECT_NEAR(height(), c.y, 0.05f) << "at " << c.seconds << " s";
    EXPECT_FLOAT_EQ(lift->transform().position().x, 2) << "only along its travel";
  }
}

TEST(PlatformMover, WithoutAPeriodItStays) {
  support::Devices devices(1);
  engine::World::Scope scope(devices[0]);
  auto* lift = devices[0].CreateObject("Lift")->AddComponent<game::PlatformMover>();
  lift->Period = 0;
  devices.Step(30);
  // A zero period makes OnPhysicsStep return before it divides by it, so the object keeps its
  // position at the origin.
  EXPECT_EQ(lift->transform().position(), engine::Vec3(0));
}

}  // namespace
