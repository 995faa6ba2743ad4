// The zombie and the wolf as the server's spawners make them: through the network game manager's
// spawn requests, from the templates the game lists as spawnable, onto every client as their kind.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/Assets.h"
#include "engine/net/NetworkIdentity.h"
#include "game/characters/AnimalCharacter.h"
#include "game/characters/HumanCharacter.h"
#include "game/net/GameNetwork.h"
#include "tests/support/GameFixture.h"

namespace {

using engine::Vec3;
using game::VantorGameType;

TEST(SpawnedCharacters, AZombieAndAWolfSpawnedByTheServerReachEveryClientAsTheirKind) {
  support::GameDevices game(3);
  game.StartGame(0, "zombieland", VantorGameType::HostLan);
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 300)) << game.Logs();
  game.StartGame(1, "zombieland", VantorGameType::Connect);
  game.StartGame(2, "zombieland", VantorGameType::Connect);
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(1) && game.InGame(2); }, 600)) << game.Logs();

  struct Case {
    const char* templ;
    bool human;  // else an animal
    Vec3 at;
  } const cases[] = {{"templates/HumanZombie", true, {12, 3, -20}}, {"templates/Wolf", false, {-14, 3, -22}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templ);
    engine::GameObject* made = game.On(0, [&] {
      return game.network(0)->RequestSpawnObject(engine::LoadPrefab(c.templ), c.at, engine::math::Identity());
    });
    ASSERT_NE(made, nullptr) << game.Logs();
    const uint32_t id = engine::net::NetIdOf(made);
    ASSERT_TRUE(game.StepUntil([&] { return game.net(1).FindLocalObject(id) && game.net(2).FindLocalObject(id); }, 60))
        << game.Logs();
    for (int i = 1; i <= 2; ++i) {
      engine::GameObject& copy = game.net(i).FindLocalObject(id)->gameObject();
      EXPECT_EQ(copy.GetComponent<game::HumanCharacter>() != nullptr, c.human) << "device " << i;
      EXPECT_EQ(copy.GetComponent<game::AnimalCharacter>() != nullptr, !c.human) << "device " << i;
      // Where it was put (an animal lifts itself a unit as it starts).
      const Vec3 p = copy.transform().position();
      EXPECT_LT(glm::length(glm::vec2(p.x - c.at.x, p.z - c.at.z)), 0.5f) << "device " << i;
    }
  }
}

}  // namespace
