// Death and respawn as a player meets them in zombieland with the real character templates:
// the character dies, the respawn panel comes up and frees the pointer, its "Respawn" button
// brings the character back alive at a spawn marker, and the panel goes away.
#include <gtest/gtest.h>

#include "engine/gui/GuiRecorder.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/MouseLock.h"
#include "game/core/Vantor.h"
#include "game/players/PlayerManager.h"
#include "game/world/PlayerSpawner.h"
#include "tests/support/GameFixture.h"

namespace {

TEST(RespawnPanel, ADeadPlayerPressesRespawnAndIsBackAliveAtAMarker) {
  support::GameDevices game(1);
  game.StartGame(0, "zombieland", game::VantorGameType::Single);
  auto character = [&]() -> game::CharacterSystem* {
    return game.On(0, [&] {
      game::PlayerManager* manager = game::Vantor::playerManager();
      return manager ? manager->PlayingCharacter.get() : nullptr;
    });
  };
  ASSERT_TRUE(game.StepUntil([&] { return character() != nullptr; }, 600)) << game.Logs();
  engine::GameObject* panel = game.On(0, [&] { return game[0].Find("Canvas/Loading"); });
  ASSERT_EQ(panel, nullptr) << "the respawn panel is hidden while the character lives";

  game::CharacterSystem* self = character();
  game.On(0, [&] { self->ApplyDamage(500, {0, 0, 1}, "", ""); });
  ASSERT_TRUE(game.StepUntil([&] { return !self->IsAlive; }, 60)) << game.Logs();
  game.devices().Step(5 * 60);  // a player takes a while at the death screen
  EXPECT_FALSE(game::MouseLock::MouseLocked()) << "the panel frees the pointer for its button";

  engine::GuiRecorder gui(game[0]);
  gui.Step();
  ASSERT_TRUE(gui.Click("Respawn")) << "no Respawn button on screen while dead";
  ASSERT_TRUE(game.StepUntil([&] { return self->IsAlive; }, 120)) << game.Logs();
  EXPECT_EQ(character(), self) << "the same character comes back; it is not destroyed at death";
  EXPECT_EQ(self->HP.get(), self->HPmax.get());

  std::vector<engine::Vec3> markers = game.On(0, [&] {
    std::vector<engine::Vec3> at;
    for (auto* spawner : game[0].FindObjectsOfType<game::PlayerSpawner>()) at.push_back(spawner->transform().position());
    return at;
  });
  ASSERT_FALSE(markers.empty());
  engine::Vec3 back = self->transform().position();
  float nearest = 1e9f;
  for (engine::Vec3 m : markers) nearest = std::min(nearest, glm::length(glm::vec2(back.x - m.x, back.z - m.z)));
  EXPECT_LT(nearest, 0.5f) << "respawned away from every marker";

  gui.Step(2);
  EXPECT_FALSE(gui.Click("Respawn")) << "the panel is gone once alive";
}

}  // namespace
