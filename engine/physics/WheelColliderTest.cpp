// Car wheels: the suspension holds the body up, the motor drives it, steering turns it, brakes stop it.
#include <gtest/gtest.h>

#include "engine/physics/WheelCollider.h"
#include "tests/support/PhysicsTestScene.h"

namespace {

using engine::Vec3;
using engine::WheelCollider;
using physics_test::PhysicsScene;

// Each test starts from a car that has already settled, so heights, loads and speeds are measured
// without the initial drop.
class WheelColliderTest : public PhysicsScene {
 protected:
  WheelColliderTest() {
    Box("road", {0, -0.5f, 0}, Vec3(400, 1, 400));
    car = world().CreateObject("car");
    car->transform().SetPosition({0, 0.8f, 0});
    auto* chassis = car->AddComponent<engine::BoxCollider>();
    chassis->size = {1.8f, 0.5f, 4};
    chassis->Rebuild();
    body = car->AddComponent<engine::Rigidbody>();
    body->mass = 1000;
    body->Rebuild();
    // The order matters: the two wheels at z = +1.4 come first, because Drive steers only indices
    // 0 and 1.
    for (Vec3 at : {Vec3(-0.9f, -0.2f, 1.4f), Vec3(0.9f, -0.2f, 1.4f), Vec3(-0.9f, -0.2f, -1.4f), Vec3(0.9f, -0.2f, -1.4f)}) {
      engine::GameObject* w = world().CreateObject("wheel");
      w->SetParent(car, false);
      w->transform().SetLocalPosition(at);
      wheels.push_back(w->AddComponent<WheelCollider>());
    }
    Step(100);  // settle on the springs

  }
  // Nothing here resets the torque or the angle afterwards, so a test that goes on stepping must
  // overwrite them itself, as the brake test does.
  void Drive(float torque, float steer, int steps) {
    for (size_t i = 0; i < wheels.size(); ++i) {
      wheels[i]->motorTorque = torque;
      if (i < 2) wheels[i]->steerAngle = steer;
    }
    Step(steps);
  }

  engine::GameObject* car = nullptr;
  engine::Rigidbody* body = nullptr;
  std::vector<WheelCollider*> wheels;
};

TEST_F(WheelColliderTest, SuspensionHoldsTheCarUpOnGroundedWheels) {
  float y = car->transform().position().y;
  EXPECT_GT(y, 0.4f);
  EXPECT_LT(y, 0.9f);
  Step(10);
  EXPECT_NEAR(car->transform().position().y, y, 0.01f) << "at rest on its springs";
  float load = 0;
  for (WheelCollider* w : wheels) {
    engine::WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_TRUE(w->isGrounded());
    EXPECT_EQ(hit.collider->name(), "road");
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    load += hit.force;
  }
  // The target is 9810 N, summed over the four wheels, with about ten percent of slack either way.
  EXPECT_NEAR(load, 1000 * 9.81f, 1000) << "the springs carry the car's weight";
}

TEST_F(WheelColliderTest, MotorDrivesTheCarForwardAndTheWheelsTurn) {
  Drive(400, 0, 100);
  Vec3 p = car->transform().position();
  EXPECT_GT(p.z, 2.0f);
  EXPECT_NEAR(p.x, 0, 0.1f);
  for (WheelCollider* w : wheels) EXPECT_GT(w->rpm(), 10);
  // rpm matches the ground speed: v = rpm * 2 pi r / 60.
  float speed = body->velocity().z;
  // The tolerance is relative plus a small constant: at 5 m/s it allows 0.55, and near standstill
  // it still leaves 0.05.
  EXPECT_NEAR(wheels[0]->rpm() * 2 * engine::math::kPi * wheels[0]->radius / 60, speed, 0.1f * speed + 0.05f);
  // This runs twice as long as the forward drive, since the reversed torque must first use up the
  // forward speed before z velocity can go negative.
  Drive(-400, 0, 200);
  EXPECT_LT(body->velocity().z, 0) << "a negative torque reverses";
}

TEST_F(WheelColliderTest, PositiveSteerTurnsRightAndBrakesStop) {
  Drive(400, 20, 150);
  EXPECT_GT(car->transform().position().x, 0.5f) << "right is +x";
  // The steer angle stays at 20 while braking; only the motor and brake torques change.
  for (WheelCollider* w : wheels) {
    w->motorTorque = 0;
    w->brakeTorque = 3000;
  }
  Step(300);
  Vec3 v = body->velocity();
  // Vertical speed is left out, so small spring movement cannot fail the stopping check.
  EXPECT_LT(glm::length(Vec3(v.x, 0, v.z)), 0.05f);
}

TEST_F(WheelColliderTest, WheelsOfAKinematicBodyReportNoGround) {
  body->SetIsKinematic(true);
  Step(2);
  for (WheelCollider* w : wheels) {
    engine::WheelHit hit;
    EXPECT_FALSE(w->GetGroundHit(hit));
  }
}

}  // namespace
