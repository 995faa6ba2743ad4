#pragma once
// HumanCharacter: a human body, a player's or a human-like zombie's. It walks and aims through
// the shared character animator, and at death its save is removed on the server and its
// inventory falls; a respawn hands it its starter items again.
//
// Animator parameters: "UpperState" 1 every frame (the upper body aims), "LowerState" 1 while
// it moves faster than kMovingSpeed, "Speed" the motor's speed (the legs run above a walk),
// "Shoot" at each attack with "Shoot_Type" its attack type.
#include <string>

#include "game/characters/CharacterSystem.h"

namespace game {

class HumanCharacter : public CharacterSystem {
 public:
  // Above this many units a second the legs walk.
  static constexpr float kMovingSpeed = 0.4f;

  void PlayMoveAnimation(float magnitude) override;
  void PlayAttackAnimation(bool attacking, int attacktype) override;
  void OnRespawn() override;

  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<HumanCharacter>& c);
};

// The animator parameters of a human body, shared with PlayerCharacter.
namespace human_animation {
void Move(engine::Animator* animator, float magnitude);
void Attack(engine::Animator* animator, bool attacking, int attacktype);
}  // namespace human_animation

}  // namespace game
