#include "game/characters/PlayerCharacter.h"

#include "engine/anim/Animator.h"
#include "game/characters/HumanCharacter.h"

namespace game {

void PlayerCharacter::OnStart() {
  CharacterSystem::OnStart();
  DestroyOnDead = false;
  if (animator) animator->SetInteger("Shoot_Type", AttackType);
}

// As HumanCharacter: the pose, the hit points and the fall are kept with or without an animator.
void PlayerCharacter::OnUpdate() {
  if (animator) animator->SetInteger("UpperState", 1);
  UpdateFunction();
  FallCheck();
}

void PlayerCharacter::PlayMoveAnimation(float magnitude) { human_animation::Move(animator.get(), magnitude); }

void PlayerCharacter::PlayAttackAnimation(bool attacking, int attacktype) {
  human_animation::Attack(animator.get(), attacking, attacktype);
}

void PlayerCharacter::Describe(engine::ClassBuilder<PlayerCharacter>& c) {
  c.Field("ToggleFlashlight", &PlayerCharacter::ToggleFlashlight);
}

VANTOR_COMPONENT(PlayerCharacter, CharacterSystem);

}  // namespace game
