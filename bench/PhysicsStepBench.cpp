// The server's physics step in a busy level: 5,000 pieces of static scenery (walls, crates, props,
// half of them under one level root as a scene file lays them out), 400 resting trigger zones
// (ladders, wake-up zones, pickups) and 500 capsules walking circles among them, the first 64 with
// a hand trigger on a kinematic body as the players carry one. Each iteration is one frame of one
// physics step: every capsule's move, then the step.
//
//   taskset -c 7 vantor_bench_physics_step
//
// Counters: statics, triggers, capsules, trigger_tests (triggers contact-tested in the last step).
//
// Measured on one core of a shared machine: 3.6 ms a step; 4.9 ms before each capsule's move
// gathered what is near once and met other capsules by formula, and 5.5 ms while every collider was
// read from its transform each step and Bullet re-read the scenery's bounds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/Devices.h"

namespace {

using engine::Vec3;

constexpr int kStatics = 5000;
constexpr int kZones = 400;
constexpr int kCapsules = 500;
constexpr int kHands = 64;

engine::CharacterController* Capsule(engine::World& world, Vec3 at, bool hand) {
  engine::GameObject* o = world.CreateObject("character");
  o->transform().SetPosition(at);
  auto* controller = o->AddComponent<engine::CharacterController>();
  if (hand) {
    engine::GameObject* h = world.CreateObject("Hand");
    h->SetParent(o, false);
    h->transform().SetLocalPosition({0, -0.85f, 0.45f});
    auto* reach = h->AddComponent<engine::SphereCollider>();
    reach->isTrigger = true;
    reach->radius = 0.45f;
    reach->Rebuild();
    auto* body = h->AddComponent<engine::Rigidbody>();
    body->useGravity = false;
    body->SetIsKinematic(true);
    body->Rebuild();
  }
  return controller;
}

void BM_ServerPhysicsStepBusyLevel(benchmark::State& state) {
  support::TempFolder folder("vantor-bench");
  engine::World world(support::QuietWorldOptions(folder));
  std::vector<engine::CharacterController*> capsules;
  {
    engine::World::Scope scope(world);
    auto* floor = world.CreateObject("floor")->AddComponent<engine::BoxCollider>();
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->size = {600, 1, 600};
    floor->Rebuild();
    engine::GameObject* level = world.CreateObject("Level");
    // Scenery scattered over a 280 m square: boxes from crate to wall size.
    for (int i = 0; i < kStatics; ++i) {
      engine::GameObject* o = world.CreateObject("prop");
      if (i % 2) o->SetParent(level, false);
      float x = float((i * 7919) % 280) - 140, z = float((i * 104729) % 280) - 140;
      o->transform().SetPosition({x + 0.5f, 1, z + 0.5f});
      o->transform().SetEulerAngles({0, float(i % 90), 0});
      auto* box = o->AddComponent<engine::BoxCollider>();
      box->size = {0.5f + float(i % 3), 2, 0.5f + float(i % 5) * 0.3f};
      box->Rebuild();
    }
    for (int i = 0; i < kZones; ++i) {
      engine::GameObject* o = world.CreateObject("zone");
      o->SetParent(level, false);
      o->transform().SetPosition({float(i % 20) * 14 - 140, 1, float(i / 20) * 14 - 140});
      auto* zone = o->AddComponent<engine::BoxCollider>();
      zone->isTrigger = true;
      zone->size = {4, 3, 4};
      zone->Rebuild();
    }
    for (int c = 0; c < kCapsules; ++c)
      capsules.push_back(Capsule(world, {float(c % 25) * 10 - 125, 1.05f, float(c / 25) * 10 - 100}, c < kHands));
  }
  world.Step(0.02f);
  engine::World::Scope scope(world);
  float angle = 0;
  for (auto _ : state) {
    angle += 0.02f;
    for (size_t c = 0; c < capsules.size(); ++c) {
      float a = angle + float(c);
      capsules[c]->Move(Vec3(std::cos(a), 0, std::sin(a)) * 0.1f + Vec3(0, -0.1f, 0));
    }
    world.Step(0.02f);  // one frame of one physics step
  }
  state.counters["statics"] = kStatics;
  state.counters["triggers"] = kZones;
  state.counters["capsules"] = kCapsules;
  state.counters["trigger_tests"] = engine::PhysicsSystem::Of(world).triggerTests();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServerPhysicsStepBusyLevel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
