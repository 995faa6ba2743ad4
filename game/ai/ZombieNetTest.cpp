// A zombie across a host and a client: the server's brain leads it round a wall on the navmesh to
// the client's character, its blows lower that character's hit points on every peer, and the
// client's rifle kills it. Only the server decides and walks the navmesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

#include <glm/gtx/string_cast.hpp>

#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavSystem.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/physics/BoxCollider.h"
#include "game/ai/AICharacterController.h"
#include "game/ai/AICharacterControllerNav.h"
#include "game/ai/NavAgent.h"
#include "game/characters/HumanCharacter.h"
#include "game/control/FPSController.h"
#include "tests/support/WeaponTestWorld.h"

namespace {

using engine::GameObject;
using engine::Vec3;
using weapon_test::WeaponNet;

void Box(engine::World& w, const char* name, Vec3 at, Vec3 size) {
  engine::World::Scope scope(w);
  GameObject* o = w.CreateObject(name);
  o->SetTag("Scene");
  o->transform().SetPosition(at);
  auto* box = o->AddComponent<engine::BoxCollider>();
  box->size = size;
  box->Rebuild();
}

game::HumanCharacter* Zombie(WeaponNet& net, int i, uint32_t id) {
  auto* identity = net.system(i).FindLocalObject(id);
  return identity ? identity->gameObject().GetComponent<game::HumanCharacter>() : nullptr;
}

TEST(ZombieHunt, ChasesAClientRoundAWallHurtsItEverywhereAndFallsToItsRifle) {
  WeaponNet net(2);
  std::filesystem::copy(engine::DefaultAssetsFolder(), net.net().assets(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
  net.Register("templates/HumanZombieRunner");

  // A floor and, between the zombie and its prey, a wall it cannot climb: 8 units wide.
  const Vec3 floorAt{0, -0.5f, 0}, floorSize{60, 1, 60}, wallAt{0, 1.5f, 0}, wallSize{8, 3, 0.5f};
  for (int i : {0, 1}) {
    Box(net[i], "Floor", floorAt, floorSize);
    Box(net[i], "Wall", wallAt, wallSize);
  }
  {
    engine::World::Scope scope(net[0]);
    auto* surface = net[0].CreateObject("Navigation")->AddComponent<engine::NavMeshSurface>();
    surface->buildOnStart = false;
    surface->agentRadius = 0.35f;
    engine::NavGeometry level;
    level.AddBox(floorAt, floorSize);
    level.AddBox(wallAt, wallSize);
    surface->Build(std::move(level));
  }
  // The builder takes the time the frames leave it: give it some.
  for (int i = 0; i < 3000 && !engine::NavSystem::Of(net[0]).ready(); ++i) {
    net.Step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(engine::NavSystem::Of(net[0]).ready());

  std::string me = std::to_string(net.ConnectionOf(1));
  uint32_t prey = net.Shooter({0, 0, 8}, me, "", net.ConnectionOf(1));
  ASSERT_NE(prey, 0u) << net.Logs();
  uint32_t zombie = 0;
  {
    engine::World::Scope scope(net[0]);
    GameObject* o = engine::Instantiate(engine::LoadPrefab("templates/HumanZombieRunner"), Vec3(0, 0.05f, -8),
                                        engine::math::Identity());
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(net.system(0).Spawn(*o, -1));
    zombie = o->GetComponent<engine::net::NetworkIdentity>()->netId();
  }
  ASSERT_TRUE(net.StepUntil([&] { return Zombie(net, 1, zombie) != nullptr; }, 120));

  // The chase: round an end of the wall, then within reach.
  float widest = 0;
  bool crossedThroughTheWall = false;
  float lastZ = -8;
  auto near = [&] {
    Vec3 z = Zombie(net, 0, zombie)->transform().position();
    Vec3 p = net.On(0, prey)->transform().position();
    widest = std::max(widest, std::abs(z.x));
    if (lastZ < 0 && z.z >= 0 && std::abs(z.x) < wallSize.x / 2) crossedThroughTheWall = true;
    lastZ = z.z;
    return glm::length(Vec3(z.x - p.x, 0, z.z - p.z)) < 1.5f;
  };
  ASSERT_TRUE(net.StepUntil(near, 60 * 30)) << "the zombie stands at " << glm::to_string(Zombie(net, 0, zombie)->transform().position())
                                           << net.Logs();
  EXPECT_GT(widest, wallSize.x / 2) << "it went round the wall";
  EXPECT_FALSE(crossedThroughTheWall);

  // Its blows reach the client's character on the server and the same hit points on the client.
  ASSERT_TRUE(net.StepUntil([&] { return net.On(0, prey)->HP.get() < 100; }, 60 * 20)) << net.Logs();
  ASSERT_TRUE(net.StepUntil([&] { return net.On(1, prey)->HP.get() == net.On(0, prey)->HP.get(); }, 30));
  EXPECT_EQ(net.On(0, prey)->LastHitByID.get(), "") << "a zombie's blow credits nobody";

  // Only the server decides and walks the navmesh: the client's copy has no walker.
  {
    engine::World::Scope scope(net[1]);
    EXPECT_TRUE(engine::FindObjectsOfType<game::NavAgent>().empty());
  }
  {
    engine::World::Scope scope(net[0]);
    EXPECT_EQ(engine::FindObjectsOfType<game::NavAgent>().size(), 1u);
  }

  // The client turns to the zombie and fires its rifle until it falls.
  game::FPSWeaponEquipment* rifle = net.Hold(1, prey, "RifleHeld");
  ASSERT_NE(rifle, nullptr);
  auto* fps = net.On(1, prey)->gameObject().GetComponent<game::FPSController>();
  ASSERT_NE(fps, nullptr);
  bool dead = net.StepUntil(
      [&] {
        engine::World::Scope scope(net[1]);
        combat_test::TestFighter* me = net.On(1, prey);
        Vec3 to = Zombie(net, 1, zombie)->transform().position() - me->transform().position();
        me->transform().SetRotation(engine::math::LookRotation(Vec3(to.x, 0, to.z)));
        fps->Trigger1(true);
        fps->Trigger1(false);
        return !Zombie(net, 0, zombie)->IsAlive;
      },
      60 * 5);
  ASSERT_TRUE(dead) << "HP " << Zombie(net, 0, zombie)->HP.get() << net.Logs();
  ASSERT_TRUE(net.StepUntil([&] { return !Zombie(net, 1, zombie)->IsAlive; }, 30)) << "dead on the client too";
  EXPECT_EQ(Zombie(net, 0, zombie)->LastHitByID.get(), me) << "the client's shot killed it";
  const int hp = net.On(0, prey)->HP.get();
  net.Step(120);
  EXPECT_EQ(net.On(0, prey)->HP.get(), hp) << "a dead zombie strikes no more";
}

// A player who leaves the game is no longer hunted: in the frames after the server takes the
// player's character away the zombie turns to the other player, farther off.
TEST(ZombieHunt, AZombieTurnsFromAPlayerWhoLeftTheGameToTheNext) {
  WeaponNet net(3);
  std::filesystem::copy(engine::DefaultAssetsFolder(), net.net().assets(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
  net.Register("templates/HumanZombie");
  Box(net[0], "Floor", {0, -0.5f, 0}, {60, 1, 60});
  uint32_t leaving = net.Shooter({0, 0, 5}, std::to_string(net.ConnectionOf(1)), "", net.ConnectionOf(1));
  uint32_t staying = net.Shooter({0, 0, -12}, std::to_string(net.ConnectionOf(2)), "", net.ConnectionOf(2));
  ASSERT_TRUE(leaving && staying) << net.Logs();
  game::AICharacterController* brain = nullptr;
  {
    engine::World::Scope scope(net[0]);
    GameObject* o = engine::Instantiate(engine::LoadPrefab("templates/HumanZombie"), Vec3(0, 0.05f, 0),
                                        engine::math::Identity());
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(net.system(0).Spawn(*o, -1));
    brain = o->GetComponent<game::AICharacterController>();
  }
  engine::Ref<GameObject> gone(&net.On(0, leaving)->gameObject());
  GameObject* next = &net.On(0, staying)->gameObject();
  ASSERT_TRUE(net.StepUntil([&] { return brain->ObjectTarget.get() == gone.get(); }, 120)) << "it takes the nearer";
  {
    engine::World::Scope scope(net[1]);
    net.system(1).StopClient();
  }
  ASSERT_TRUE(net.StepUntil([&] { return !gone; }, 300)) << "the server lets the player's character go";
  EXPECT_TRUE(net.StepUntil([&] { return brain->ObjectTarget.get() == next; }, 2)) << "the next player, at once";
}

}  // namespace
