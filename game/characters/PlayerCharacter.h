#pragma once
// PlayerCharacter: a player's body. It animates as a human (HumanCharacter's parameters), is
// never destroyed by its death (it waits for a respawn), dies of a hard fall, and at death its
// record is removed and its inventory falls.
//
// Wire layout: CharacterSystem's twelve fields, then CameraRotation (bit 13). The upper body's
// pitch travels on CharacterAnimation, a component of its own.
#include <string>

#include "game/characters/CharacterSystem.h"

namespace game {

class PlayerCharacter : public CharacterSystem {
 public:
  bool ToggleFlashlight = false;                                   // authored; nothing reads it yet
  SyncVar<engine::Quat> CameraRotation{this, engine::Quat(1, 0, 0, 0)};  // bit 13: nothing writes it yet

  void PlayMoveAnimation(float magnitude) override;
  void PlayAttackAnimation(bool attacking, int attacktype) override;

  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<PlayerCharacter>& c);
};

}  // namespace game
