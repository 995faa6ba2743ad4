#pragma once
// AnimalCharacter: a four-legged body (a wolf, a dog). It never jumps, dies of a hard fall and
// bites what stands in front of it: a sphere of DamageLength around the muzzle, within a cone
// the bite's forward vector (length Force) and DamageDirection set (about 89.6 degrees with the
// defaults). A bite credits nobody.
//
// Animator parameters: "StateAnimation" 1 while it moves faster than kMovingSpeed, "Speed" the
// motor's speed (it runs above a walk), "Attacking" at each attack. The attack clip's events
// call DoAttack (the bite), Leap and AfterAttack (its end).
//
// The animal stands still while it bites: an attack sets spdMovAtkMult to 0 and AfterAttack,
// at the clip's end, gives it its walk back.
#include "game/characters/CharacterSystem.h"

namespace game {

class AnimalCharacter : public CharacterSystem {
 public:
  static constexpr float kMovingSpeed = 0.4f;
  // Lifted this far when it starts, so it never starts inside the ground.
  static constexpr float kStartLift = 1;

  float DamageDirection = 0.5f;  // threshold of the bite cone test
  float Force = 70;              // length of the bite's forward vector

  void PlayMoveAnimation(float magnitude) override;
  void PlayAttackAnimation(bool attacking, int attacktype) override;
  // The attack clip's events. The bite leaves only from the peer that drives the animal (the
  // server for a wild one): every peer plays the clip, and a copy's command would be refused.
  void DoAttack();
  void Leap();
  void AfterAttack();

  void OnStart() override;
  void OnPhysicsStep() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<AnimalCharacter>& c);

 private:
  void NoJump();
};

}  // namespace game
