// A level built from colliders alone: its navmesh comes from the physics world's static
// colliders, and an agent walks around a crate that stands in its way.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "tests/support/Devices.h"

namespace {

using engine::Vec3;
using engine::World;

// The start and the goal lie on opposite sides of the crate at z = 0, so the straight line between
// them runs through it and only a detour can pass.
TEST(LevelGeometry, AnAgentWalksAroundACrateOnANavmeshMadeFromColliders) {
  support::Devices devices(1);
  World& world = devices[0];
  engine::NavMeshAgent* agent = nullptr;
  engine::NavMeshSurface* surface = nullptr;
  {
    World::Scope scope(world);
    auto* ground = world.CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    // The ground is 1 thick and centred at -0.5, so its top is at height 0, where the crate's
    // underside and the walker also are.
    ground->AddComponent<engine::BoxCollider>()->size = Vec3(40, 1, 40);
    auto* crate = world.CreateObject("Crate");
    crate->transform().SetPosition({0, 1, 0});
    crate->AddComponent<engine::BoxCollider>()->size = Vec3(4, 2, 8);
    surface = world.CreateObject("Level")->AddComponent<engine::NavMeshSurface>();
    auto* walker = world.CreateObject("Zombie");
    walker->transform().SetPosition({-8, 0, 0});
    agent = walker->AddComponent<engine::NavMeshAgent>();
    agent->stoppingDistance = 0.5f;
  }
  // The navmesh builds on a worker thread while frames go on.
  for (int i = 0; i < 3000 && !surface->isReady(); ++i) {
    world.Step(1.f / 60.f);
    // The sleep gives the worker real time, at least 3 seconds over the full 3000 rounds, and the
    // cap makes a build that never finishes fail the assert below instead of hanging.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(surface->isReady()) << devices.Logs();
  {
    World::Scope scope(world);
    ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
  }
  bool enteredCrate = false;
  auto reached = [&] {
    Vec3 p = agent->transform().position();
    // These are the crate's half sizes in x and z. The check sits in the polled condition so that
    // it samples the path on the way, not just the end point.
    if (std::abs(p.x) < 2.f && std::abs(p.z) < 4.f) enteredCrate = true;
    return glm::length(Vec3(p.x - 8, 0, p.z)) < 1.f;
  };
  ASSERT_TRUE(devices.StepUntil(reached, 60 * 30)) << "at " << agent->transform().position().x << ", "
                                                   << agent->transform().position().z << "\n" << devices.Logs();
  EXPECT_FALSE(enteredCrate) << "the agent went round the crate, not through it";
}

}  // namespace
