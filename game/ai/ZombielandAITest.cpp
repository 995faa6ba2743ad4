// Zombieland's hunters on a host and a client: the server alone builds the navmesh (in the
// background, with its line in the log) and spawns the zombies and wolves; the client shows the
// server's copies and walks none. A zombie spawned before the navmesh is ready waits for it. A
// zombie hops at a wall; a wolf never does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>

#include "engine/content/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavSystem.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/physics/BoxCollider.h"
#include "game/ai/AICharacterController.h"
#include "game/ai/NavAgent.h"
#include "game/characters/CharacterSystem.h"
#include "tests/support/CombatTestWorld.h"
#include "tests/support/GameFixture.h"

namespace {

using engine::GameObject;
using engine::Vec3;

size_t Brains(support::GameDevices& game, int i) {
  return game.On(i, [] { return engine::FindObjectsOfType<game::AICharacterController>().size(); });
}

TEST(ZombielandHunters, TheServerBuildsTheNavmeshAndSpawnsTheHuntersAndClientsOnlyShowThem) {
  support::GameDevices game(2);
  game.StartGame(0, "zombieland", game::VantorGameType::HostLan);
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 300)) << game.Logs();
  game.StartGame(1, "zombieland", game::VantorGameType::Connect);
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(1); }, 600)) << game.Logs();

  ASSERT_TRUE(game.StepUntil([&] { return engine::NavSystem::Of(game[0]).ready(); }, 20000, true)) << game.Logs();
  EXPECT_TRUE(game[0].log().Contains("building the navmesh from"));
  EXPECT_TRUE(game[0].log().Contains("navmesh ready"));
  EXPECT_FALSE(game[1].log().Contains("building the navmesh")) << "a client builds none";
  game.devices().Step(120);

  // Five about the town, three wolves, five in the warehouse yard.
  EXPECT_EQ(Brains(game, 0), 13u);
  EXPECT_EQ(Brains(game, 1), Brains(game, 0));
  game.On(1, [] {
    for (auto* brain : engine::FindObjectsOfType<game::AICharacterController>()) {
      auto* id = brain->gameObject().GetComponent<engine::net::NetworkIdentity>();
      ASSERT_NE(id, nullptr);
      EXPECT_TRUE(id->spawned()) << brain->gameObject().name() << " is the server's, spawned to the client";
      EXPECT_FALSE(id->isServer());
      EXPECT_FALSE(brain->DecidesHere());
    }
    EXPECT_TRUE(engine::FindObjectsOfType<game::NavAgent>().empty()) << "the client walks no navmesh";
  });
  game.On(0, [] {
    EXPECT_EQ(engine::FindObjectsOfType<game::NavAgent>().size(), 13u) << "one walker for each brain";
    for (auto* brain : engine::FindObjectsOfType<game::AICharacterController>()) {
      EXPECT_TRUE(brain->DecidesHere());
      EXPECT_TRUE(brain->character->IsAlive);
      EXPECT_EQ(brain->character->ID.get(), "") << "a hunter belongs to no player";
    }
  });
}

// Spawned before the navmesh is ready, a zombie stands and waits; once it is ready it sets off.
TEST(ZombieNavigation, AZombieWaitsWhereItStandsUntilTheNavmeshIsReady) {
  combat_test::CombatNet net(1);
  std::filesystem::copy(engine::DefaultAssetsFolder(), net.net().assets(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
  net.Register("templates/HumanZombie");
  support::WriteFile(net.net().assets() / "templates/test/Prey.json", R"({"name": "Prey", "tag": "Player",
      "components": [{"type": "NetworkIdentity"}, {"type": "TestFighter", "DestroyOnDead": false}]})");
  net.Register("templates/test/Prey");
  engine::World& host = net[0];
  const Vec3 floorAt{0, -0.5f, 0}, floorSize{40, 1, 40};
  {
    engine::World::Scope scope(host);
    GameObject* floor = host.CreateObject("Floor");
    floor->transform().SetPosition(floorAt);
    auto* box = floor->AddComponent<engine::BoxCollider>();
    box->size = floorSize;
    box->Rebuild();
  }
  ASSERT_NE(net.Spawn({0, 0, 10}, "5", "", -1, "templates/test/Prey"), 0u);
  GameObject* zombie = nullptr;
  {
    engine::World::Scope scope(host);
    zombie = engine::Instantiate(engine::LoadPrefab("templates/HumanZombie"), Vec3(0, 0.05f, 0), engine::math::Identity());
    ASSERT_NE(zombie, nullptr);
    ASSERT_TRUE(net.system(0).Spawn(*zombie, -1));
  }
  auto flat = [](Vec3 v) { return Vec3(v.x, 0, v.z); };
  net.Step(30);
  const Vec3 start = flat(zombie->transform().position());
  net.Step(120);
  EXPECT_LT(glm::length(flat(zombie->transform().position()) - start), 0.05f) << "no navmesh yet: it waits";
  EXPECT_NE(zombie->GetComponent<game::AICharacterController>()->ObjectTarget.get(), nullptr) << "though it has seen its prey";

  {
    engine::World::Scope scope(host);
    auto* surface = host.CreateObject("Navigation")->AddComponent<engine::NavMeshSurface>();
    surface->buildOnStart = false;
    engine::NavGeometry level;
    level.AddBox(floorAt, floorSize);
    surface->Build(std::move(level));
  }
  // The builder takes the time the frames leave it: give it some.
  for (int i = 0; i < 3000 && !engine::NavSystem::Of(host).ready(); ++i) {
    net.Step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(engine::NavSystem::Of(host).ready());
  ASSERT_TRUE(net.StepUntil([&] { return flat(zombie->transform().position()).z > start.z + 2; }, 600))
      << "it sets off for its prey once the navmesh is there";
}

// A wolf's brain asks for a hop at a wall in front of it like any brain; the wolf never leaves the
// ground for it, and a zombie does.
TEST(HuntersAtAWall, AZombieHopsAtAWallAndAWolfNever) {
  struct Case {
    const char* templ;
    bool hops;
  };
  for (const Case& c : {Case{"templates/HumanZombie", true}, Case{"templates/Wolf", false}}) {
    SCOPED_TRACE(c.templ);
    combat_test::CombatNet net(1);
    std::filesystem::copy(engine::DefaultAssetsFolder(), net.net().assets(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    net.Register(c.templ);
    engine::World& host = net[0];
    {
      engine::World::Scope scope(host);
      for (auto [name, at, size] : {std::tuple{"Floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40)},
                                    std::tuple{"Wall", Vec3(0, 1.5f, 0.9f), Vec3(6, 3, 0.4f)}}) {
        GameObject* o = host.CreateObject(name);
        o->transform().SetPosition(at);
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->size = size;
        box->Rebuild();
      }
    }
    GameObject* hunter = nullptr;
    {
      engine::World::Scope scope(host);
      hunter = engine::Instantiate(engine::LoadPrefab(c.templ), Vec3(0, 0.05f, 0), engine::math::Identity());
      ASSERT_NE(hunter, nullptr);
      ASSERT_TRUE(net.system(0).Spawn(*hunter, -1));
      auto* brain = hunter->GetComponent<game::AICharacterController>();
      brain->TurnSpeed = 0;  // keeps facing the wall (+z)
      brain->PatrolRange = 0;
      brain->AwakeDistance = 0;  // nobody to hunt here: it must not park
    }
    net.Step(120);  // landed (a wolf starts a unit up)
    const float ground = hunter->transform().position().y;
    float highest = ground;
    for (int frame = 0; frame < 240; ++frame) {
      net.Step(1);
      highest = std::max(highest, hunter->transform().position().y);
    }
    EXPECT_EQ(highest > ground + 0.3f, c.hops) << "rose " << highest - ground;
  }
}

}  // namespace
