// Bodies: forces in their modes, drag, gravity, kinematic state and teleports.
#include <gtest/gtest.h>

#include "tests/support/PhysicsTestScene.h"

namespace {

using engine::ForceMode;
using engine::Vec3;
using physics_test::PhysicsScene;

// Exercises a body through its public calls and reads the outcome from velocity and transform
// after zero or more physics steps of 0.02 s. Settings that the body takes in when built, such as
// mass and drag, are assigned first and followed by Rebuild, while velocities, forces and poses
// are given afterwards. Tests that loop over cases reuse one spot in the world, so each ball is
// destroyed before the next is made. Expected values are worked out from the step length, so a
// different step would change most of them.
class PhysicsRigidbody : public PhysicsScene {};

// The two modes spread over the step depend on its length, the two immediate ones do not. With a
// push of 10 and a mass of 2, Force gives 0.1 m/s, Acceleration 0.2, Impulse 5 and VelocityChange
// 10.
TEST_F(PhysicsRigidbody, ForceModesChangeVelocityByTheirRule) {
  struct Case {
    const char* name;
    ForceMode mode;
    float mass;
    float push;
    float velocityAfterStep;
  };
  const Case cases[] = {
      {"force: F / m over the step", ForceMode::Force, 2, 10, 10.f / 2 * 0.02f},
      {"acceleration: whatever the mass", ForceMode::Acceleration, 2, 10, 10 * 0.02f},
      {"impulse: J / m at once", ForceMode::Impulse, 2, 10, 5},
      {"velocity change: whatever the mass", ForceMode::VelocityChange, 2, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* body = Ball("ball", {0, 0, 0});
    body->mass = c.mass;
    body->angularDrag = 0;
    // Mass reaches the body only here. Without the rebuild it would keep the mass it was built
    // with, and the Force and Impulse rows would come out wrong.
    body->Rebuild();
    body->AddForce({c.push, 0, 0}, c.mode);
    Step();
    EXPECT_NEAR(body->velocity().x, c.velocityAfterStep, 1e-4f);
    // A second step without a new push must leave the speed alone. If forces were not cleared, the
    // Force row would read 0.2 here.
    Step();
    EXPECT_NEAR(body->velocity().x, c.velocityAfterStep, 1e-4f) << "a force lasts one step";
    world().Destroy(&body->gameObject());
    Step();
  }
}

TEST_F(PhysicsRigidbody, ImpulseAtAPointAlsoSpins) {
  auto* body = Ball("ball", {0, 0, 0});
  body->mass = 2;
  body->Rebuild();
  // The impulse of 4 on a mass of 2 gives 2 m/s along z. Its arm of 0.5 along x makes an angular
  // impulse of size 2 about the y axis. No step is run, because an impulse acts at once.
  body->AddForceAtPosition({0, 0, 4}, {0.5f, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(body->velocity().z, 2, 1e-4f);
  EXPECT_GT(glm::length(body->angularVelocity()), 1.f);
}

TEST_F(PhysicsRigidbody, DragTakesItsShareOfTheSpeedEachStep) {
  struct Case {
    float drag, after;
  };
  // One step keeps 1 - drag * 0.02 of the speed, so 10 m/s becomes 9.8 with a drag of 1 and 9 with
  // 5. A drag of 100 would give a factor of -1, and the expected 0 shows that the body stops
  // rather than reversing.
  for (Case c : {Case{0, 10}, Case{1, 9.8f}, Case{5, 9}, Case{100, 0}}) {
    SCOPED_TRACE(c.drag);
    auto* body = Ball("ball", {0, 0, 0});
    body->drag = c.drag;
    body->Rebuild();
    body->SetVelocity({10, 0, 0});
    Step();
    EXPECT_NEAR(body->velocity().x, c.after, 1e-3f);
    world().Destroy(&body->gameObject());
    Step();
  }
}

TEST_F(PhysicsRigidbody, GravityMovesTheTransformUnlessTurnedOff) {
  auto* falling = Ball("falling", {0, 100, 0}, 0.5f, true);
  auto* floating = Ball("floating", {5, 100, 0}, 0.5f, false);
  Step(50);
  // Semi-implicit Euler over 50 steps: g * dt^2 * n(n+1)/2.
  float expected = 100 - 9.81f * 0.02f * 0.02f * 50 * 51 / 2;
  // The stepped sum gives about 94.997, while the continuous formula would give 95.095, so the
  // tolerance of 0.01 tells the two apart.
  EXPECT_NEAR(falling->transform().position().y, expected, 1e-2f);
  EXPECT_NEAR(falling->velocity().y, -9.81f, 1e-2f);
  EXPECT_FLOAT_EQ(floating->transform().position().y, 100);
}

TEST_F(PhysicsRigidbody, MovingTheTransformTeleportsKeepingVelocity) {
  auto* body = Ball("ball", {0, 0, 0});
  body->SetVelocity({1, 0, 0});
  // This step writes a pose to the transform first, so the move below differs from a written pose,
  // which is how a teleport is noticed.
  Step();
  body->transform().SetPosition({50, 0, 0});
  Step();
  // The new pose is taken before Bullet steps, so the same step also carries the body 1 m/s * 0.02
  // s = 0.02 m further.
  EXPECT_NEAR(body->transform().position().x, 50.02f, 1e-3f);
  EXPECT_NEAR(body->velocity().x, 1, 1e-4f);
}

TEST_F(PhysicsRigidbody, KinematicFollowsItsTransformAndPushesOthers) {
  auto* pusher = Ball("pusher", {0, 0, 0});
  pusher->SetVelocity({3, 0, 0});
  pusher->SetIsKinematic(false);  // no change: nothing is rebuilt, the velocity stays
  EXPECT_NEAR(pusher->velocity().x, 3, 1e-5f);
  pusher->SetIsKinematic(true);
  EXPECT_TRUE(pusher->isKinematic());
  pusher->AddForce({100, 0, 0}, ForceMode::VelocityChange);
  // The exact zero also shows that the 3 m/s from before the switch is gone, not just that the
  // push was ignored.
  EXPECT_EQ(pusher->velocity(), Vec3(0)) << "forces do not move a kinematic body";
  auto* ball = Ball("ball", {1.5f, 0, 0});
  // Moves the pusher 0.05 m a step, which is 2.5 m/s, and ends at 0.05 * 49 = 2.45. The ball
  // starts clear of it and is met on the way.
  for (int i = 0; i < 50; ++i) {
    pusher->transform().SetPosition({0.05f * float(i), 0, 0});
    Step();
  }
  EXPECT_NEAR(pusher->transform().position().x, 2.45f, 1e-5f);
  EXPECT_GT(ball->transform().position().x, 3.4f) << "pushed ahead of the kinematic body";
  pusher->SetIsKinematic(false);
  Step(5);
  // Five steps last 0.1 s, so a body that went on at the pushing speed of 2.5 m/s would drift 0.25
  // m and miss the tolerance.
  EXPECT_NEAR(pusher->transform().position().x, 2.45f, 0.2f) << "dynamic again, it stays where it was";
}

TEST_F(PhysicsRigidbody, ExplosionPushesAwayFadingWithDistance) {
  auto* nearBody = Ball("near", {1, 0, 0});
  auto* farBody = Ball("far", {0, 0, 3});
  auto* outside = Ball("outside", {0, 0, -5});
  for (auto* b : {nearBody, farBody, outside})
    b->AddExplosionForce(8, {0, 0, 0}, 4, 0, ForceMode::VelocityChange);
  // The share left at distance d is 1 - d / radius: 6 m/s at 1 m and 2 m/s at 3 m. The third body,
  // 5 m away, lies beyond the radius of 4.
  EXPECT_NEAR(nearBody->velocity().x, 8 * (1 - 1 / 4.f), 1e-4f);
  EXPECT_NEAR(farBody->velocity().z, 8 * (1 - 3 / 4.f), 1e-4f);
  EXPECT_EQ(outside->velocity(), Vec3(0));
  auto* lifted = Ball("lifted", {2, 0, 0});
  // The push acts as if from (0, -2, 0), so it points along (2, 2, 0) and about 5.66 of the 8 m/s
  // goes upward.
  lifted->AddExplosionForce(8, {0, 0, 0}, 0, 2, ForceMode::VelocityChange);
  EXPECT_GT(lifted->velocity().y, 1) << "the upwards modifier throws it up";
  EXPECT_NEAR(glm::length(lifted->velocity()), 8, 1e-4f) << "a radius of 0 does not fade";
}

TEST_F(PhysicsRigidbody, CenterOfMassOffsetsTheBodyNotTheObject) {
  auto* body = Ball("ball", {0, 0, 0});
  body->SetCenterOfMass({0, -1, 0});
  EXPECT_NEAR(body->worldCenterOfMass().y, -1, 1e-5f);
  // Stepping makes the body write its pose back. The offset has to be taken out again there, or
  // the object would jump to y = -1.
  Step(10);
  EXPECT_NEAR(body->transform().position().y, 0, 1e-5f);
}

}  // namespace
