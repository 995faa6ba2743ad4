/*
 * Runs an animal's body: each frame moves it and checks damage and falls with the motor's jump
 * input cleared around them, while attack clip events call back into the bite and its end.
 */
#include "game/characters/AnimalCharacter.h"

#include "engine/anim/Animator.h"
#include "game/control/CharacterMotor.h"

namespace game {

void AnimalCharacter::OnStart() {
  CharacterSystem::OnStart();
  transform().SetPosition(transform().position() + engine::Vec3(0, kStartLift, 0));
}

// Before the motor's step as well as in the frame: whatever asked for a jump since, the motor
// never sees it.
void AnimalCharacter::OnPhysicsStep() { NoJump(); }

void AnimalCharacter::OnUpdate() {
  UpdatePosition();
  DamageUpdate();
  // Cleared on both sides of FallCheck, so a jump asked for by the calls above or by FallCheck
  // itself is gone when the update ends.
  NoJump();
  FallCheck();
  NoJump();
}

void AnimalCharacter::NoJump() {
  if (CharacterMotor* motor = Motor.get()) motor->inputJump = false;
}

void AnimalCharacter::PlayMoveAnimation(float magnitude) {
  if (!animator) return;
  // The comparison is strict: a magnitude of exactly 0.4 still gives 0, and 0.5 gives 1.
  animator->SetInteger("StateAnimation", magnitude > kMovingSpeed ? 1 : 0);
  animator->SetFloat("Speed", magnitude);
}

void AnimalCharacter::PlayAttackAnimation(bool attacking, int) {
  // Returning before the multiplier is zeroed matters: without an animator no clip event would
  // come to restore it.
  if (!animator || !attacking) return;
  animator->SetTrigger("Attacking");
  spdMovAtkMult = 0;
}

void AnimalCharacter::DoAttack() {
  if (!DrivesPose()) return;
  DoOverlapDamage(transform().position() + DamageOffset, transform().forward() * Force, Damage, DamageLength,
                  DamageDirection, "", Team.get());
}

void AnimalCharacter::Leap() {}

void AnimalCharacter::AfterAttack() { spdMovAtkMult = 1; }

void AnimalCharacter::Describe(engine::ClassBuilder<AnimalCharacter>& c) {
  c.Field("DamageDirection", &AnimalCharacter::DamageDirection);
  c.Field("Force", &AnimalCharacter::Force);
  c.Message("DoAttack", &AnimalCharacter::DoAttack);
  c.Message("Leap", &AnimalCharacter::Leap);
  c.Message("AfterAttack", &AnimalCharacter::AfterAttack);
}

VANTOR_COMPONENT(AnimalCharacter, CharacterSystem);

}  // namespace game
