// The server's physics step in a level strewn with dropped items: 0, 500 and 2,000 items lying at
// rest (each as the item templates author it: a solid box for the rays and a trigger sphere for the
// hand) and four characters walking circles among them, each with its hand trigger.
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

constexpr int kCharacters = 4;

void Item(engine::World& world, Vec3 at) {
  engine::GameObject* o = world.CreateObject("item");
  o->transform().SetPosition(at);
  auto* box = o->AddComponent<engine::BoxCollider>();
  box->size = {0.1f, 0.7f, 0.3f};
  box->Rebuild();
  auto* reach = o->AddComponent<engine::SphereCollider>();
  reach->isTrigger = true;
  reach->radius = 0.85f;
  reach->Rebuild();
}

engine::CharacterController* Character(engine::World& world, Vec3 at) {
  engine::GameObject* o = world.CreateObject("character");
  o->transform().SetPosition(at);
  auto* controller = o->AddComponent<engine::CharacterController>();
  engine::GameObject* hand = world.CreateObject("Hand");
  hand->SetParent(o, false);
  hand->transform().SetLocalPosition({0, -0.85f, 0.45f});
  auto* reach = hand->AddComponent<engine::SphereCollider>();
  reach->isTrigger = true;
  reach->radius = 0.45f;
  reach->Rebuild();
  auto* body = hand->AddComponent<engine::Rigidbody>();
  body->useGravity = false;
  body->SetIsKinematic(true);
  body->Rebuild();
  return controller;
}

void BM_ServerPhysicsStepWithRestingDrops(benchmark::State& state) {
  const int items = int(state.range(0));
  support::TempFolder folder("vantor-bench");
  engine::World world(support::QuietWorldOptions(folder));
  std::vector<engine::CharacterController*> characters;
  {
    engine::World::Scope scope(world);
    auto* floor = world.CreateObject("floor")->AddComponent<engine::BoxCollider>();
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->size = {400, 1, 400};
    floor->Rebuild();
    // Items on a 3 m grid, as a flood of drops leaves them around a level.
    int side = int(std::ceil(std::sqrt(double(std::max(items, 1)))));
    for (int i = 0; i < items; ++i) Item(world, {float(i % side) * 3 - 100, 0.35f, float(i / side) * 3 - 100});
    for (int c = 0; c < kCharacters; ++c) characters.push_back(Character(world, {float(c) * 10, 1.05f, 0}));
  }
  world.Step(0.02f);
  engine::World::Scope scope(world);
  float angle = 0;
  for (auto _ : state) {
    angle += 0.02f;
    for (engine::CharacterController* c : characters)
      c->Move(Vec3(std::cos(angle), 0, std::sin(angle)) * 0.1f + Vec3(0, -0.1f, 0));
    world.Step(0.02f);  // one frame of one physics step
  }
  state.counters["items"] = items;
  state.counters["trigger_tests"] = engine::PhysicsSystem::Of(world).triggerTests();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServerPhysicsStepWithRestingDrops)->Arg(0)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
