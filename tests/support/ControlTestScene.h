#pragma once
// A headless device for the control tests: ground, slopes, ladders and platforms built in code,
// and a player capsule with its motor, stepped one 0.02 s physics step per frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/control/CharacterMotor.h"
#include "tests/support/Devices.h"

namespace control_test {

using engine::Vec3;

// Writes down the motor's messages in the order they came.
class MotorEvents : public engine::Component {
 public:
  std::vector<std::string> events;
  void OnJump() { events.push_back("OnJump"); }
  void OnFall() { events.push_back("OnFall"); }
  void OnLand() { events.push_back("OnLand"); }
  void OnExternalVelocity() { events.push_back("OnExternalVelocity"); }
  int Count(const std::string& name) const {
    int n = 0;
    for (const std::string& e : events) n += e == name;
    return n;
  }
  static void Describe(engine::ClassBuilder<MotorEvents>& c) {
    c.Message("OnJump", &MotorEvents::OnJump);
    c.Message("OnFall", &MotorEvents::OnFall);
    c.Message("OnLand", &MotorEvents::OnLand);
    c.Message("OnExternalVelocity", &MotorEvents::OnExternalVelocity);
  }
};

class ControlScene : public ::testing::Test {
 protected:
  static constexpr float kStep = 0.02f;

  ControlScene() : devices_(1), scope_(devices_[0]) {}

  engine::World& world() { return devices_[0]; }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world().Step(kStep);
  }

  engine::BoxCollider* Box(const std::string& name, Vec3 position, Vec3 size, bool trigger = false) {
    engine::GameObject* o = world().CreateObject(name);
    o->transform().SetPosition(position);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    box->Rebuild();
    return box;
  }
  engine::BoxCollider* Ground() { return Box("ground", {0, -0.5f, 0}, Vec3(1000, 1, 1000)); }

  // A board rising along +z at `degrees`, its lower edge at the origin, its top face the slope.
  engine::BoxCollider* Slope(float degrees, float length) {
    float rad = degrees * engine::math::kDeg2Rad;
    Vec3 along(0, std::sin(rad), std::cos(rad));
    Vec3 normal(0, std::cos(rad), -std::sin(rad));
    engine::GameObject* o = world().CreateObject("slope");
    o->transform().SetPosition(along * (length / 2) - normal * 0.5f);
    o->transform().SetEulerAngles({-degrees, 0, 0});
    auto* board = o->AddComponent<engine::BoxCollider>();
    board->size = {20, 1, length};
    board->Rebuild();
    return board;
  }
  static Vec3 SlopeSurface(float degrees, float distance) {
    float rad = degrees * engine::math::kDeg2Rad;
    return Vec3(0, std::sin(rad), std::cos(rad)) * distance;
  }
  static Vec3 SlopeNormal(float degrees) {
    float rad = degrees * engine::math::kDeg2Rad;
    return Vec3(0, std::cos(rad), -std::sin(rad));
  }

  // A 2 m capsule (origin in its middle) with a motor that this device drives.
  game::CharacterMotor* Player(Vec3 position = {0, 1.02f, 0}) {
    engine::GameObject* o = world().CreateObject("player");
    o->transform().SetPosition(position);
    o->AddComponent<engine::CharacterController>();
    events_ = o->AddComponent<MotorEvents>();
    auto* motor = o->AddComponent<game::CharacterMotor>();
    motor->IsServerControl = true;
    return motor;
  }
  MotorEvents& events() { return *events_; }

  // Steps until the motor stands on something, bounded.
  bool Settle(game::CharacterMotor& motor, int maxFrames = 100) {
    for (int i = 0; i < maxFrames; ++i) {
      Step();
      if (motor.IsGrounded() && motor.groundNormal.y > 0.01f && i > 2) return true;
    }
    return false;
  }

  static float Horizontal(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

  support::Devices devices_;
  engine::World::Scope scope_;
  MotorEvents* events_ = nullptr;
};

}  // namespace control_test
