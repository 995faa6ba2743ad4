/*
 * Gives physics tests a one-device world to fill with boxes and balls, and a component that logs
 * the contacts they cause. A test derives from PhysicsScene, builds its objects, advances time
 * with Step and reads the results from the bodies or from a Recorder it has added to an object.
 * Nothing moves between calls to Step, so a test can set everything up before the first contact.
 */
#pragma once
// Scenes built in code for the physics tests: one device, made current, stepped one physics step
// (0.02 s) per frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/Devices.h"

namespace physics_test {

using engine::Vec3;

class PhysicsScene : public ::testing::Test {
 protected:
  PhysicsScene() : devices_(1), scope_(devices_[0]) {}

  engine::World& world() { return devices_[0]; }
  engine::PhysicsSystem& physics() { return engine::PhysicsSystem::Of(world()); }
  void Step(int steps = 1) {
    // Fixed steps keep runs comparable: Step(50) is 50 times 0.02 s, one second of simulated time.
    for (int i = 0; i < steps; ++i) world().Step(0.02f);
  }

  engine::BoxCollider* Box(const std::string& name, Vec3 position, Vec3 size, int layer = 0, bool trigger = false) {
    engine::GameObject* o = world().CreateObject(name);
    o->transform().SetPosition(position);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->size = size;
    box->layer = layer;
    box->isTrigger = trigger;
    // Rebuild comes after the assignments so that it sees the size, layer and trigger flag given
    // here, not the defaults the component was added with.
    box->Rebuild();
    return box;
  }
  // A sphere body without gravity unless asked.
  engine::Rigidbody* Ball(const std::string& name, Vec3 position, float radius = 0.5f, bool gravity = false) {
    engine::GameObject* o = world().CreateObject(name);
    o->transform().SetPosition(position);
    auto* sphere = o->AddComponent<engine::SphereCollider>();
    sphere->radius = radius;
    sphere->Rebuild();
    // The sphere is finished before the body is added, so the body's own Rebuild runs with the
    // shape already on the object.
    auto* body = o->AddComponent<engine::Rigidbody>();
    body->useGravity = gravity;
    body->Rebuild();
    return body;
  }

  // Must stay declared before scope_, which refers to device 0: the scope is then built after the
  // device and destroyed before it.
  support::Devices devices_;
  engine::World::Scope scope_;
};

// Writes down every physics callback its object receives.
class Recorder : public engine::Component {
 public:
  // The other collider's name is copied, so the log stays readable after that object is gone. Only
  // "collision" events fill relativeVelocity; trigger events leave it zero.
  struct Event {
    std::string kind;
    std::string other;
    Vec3 relativeVelocity{0};
  };
  std::vector<Event> events;

  void OnTriggerEnter(engine::Collider& c) override { events.push_back({"enter", c.name()}); }
  void OnTriggerStay(engine::Collider& c) override { events.push_back({"stay", c.name()}); }
  void OnTriggerExit(engine::Collider& c) override { events.push_back({"exit", c.name()}); }
  void OnCollisionEnter(const engine::Collision& c) override {
    events.push_back({"collision", c.collider->name(), c.relativeVelocity});
  }
  int Count(const std::string& kind) const {
    int n = 0;
    for (const Event& e : events) n += e.kind == kind;
    return n;
  }
  // The kinds in order with repeats folded: "enter stay exit".
  std::string Sequence() const {
    std::string out;
    std::string last;
    for (const Event& e : events) {
      // Only neighbours of the same kind fold: enter, stay, stay, exit, enter gives "enter stay
      // exit enter". The other object's name is ignored, so two colliders entering in a row show
      // as one "enter".
      if (e.kind == last) continue;
      out += (out.empty() ? "" : " ") + e.kind;
      last = e.kind;
    }
    return out;
  }
};

}  // namespace physics_test
