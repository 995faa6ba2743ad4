#pragma once
// DeathMatchMod: the team death match of a team level. Nobody spawns by themselves: while the
// local player has no living character it picks a side, PUPPY (spawn marker 0) or KITTY
// (marker 1), with one of two big buttons. There is no autosave, respawn panel or automatic
// respawn (the player manager's switches come back when the game is quit).
//
// It works with this device's own connector (the one its player owns): a host also holds
// every joined player's connector, and spawning through one of those would spawn for nobody.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
struct GUISkin;
class Texture;
}  // namespace engine

namespace game {

class PlayerConnector;

class DeathMatchMod : public engine::Component {
 public:
  std::string TeamA, TeamB;               // pictures of the two side buttons (asset names)
  std::shared_ptr<engine::GUISkin> skin;  // the default skin when not authored
  engine::Ref<PlayerConnector> playerConnector;  // this device's own connector, while it exists

  static constexpr const char* kTeamA = "PUPPY";
  static constexpr const char* kTeamB = "KITTY";

  // The side button's action: the connector's first spawn with that team, or a respawn of the
  // dead character.
  void ChooseTeam(const std::string& team, int spawnPoint);
  // This device's player has no living character.
  static bool LocalPlayerDown();

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnGui() override;
  static void Describe(engine::ClassBuilder<DeathMatchMod>& c);

 private:
  // No autosave, respawn panel or automatic respawn.
  void SwitchOffPlayerManager();
  std::shared_ptr<engine::Texture> pictureA_, pictureB_;
};

}  // namespace game
