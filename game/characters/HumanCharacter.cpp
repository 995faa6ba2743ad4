#include "game/characters/HumanCharacter.h"

#include "engine/anim/Animator.h"
#include "game/items/CharacterInventory.h"

namespace game {

namespace human_animation {
void Move(engine::Animator* animator, float magnitude) {
  if (!animator) return;
  animator->SetInteger("LowerState", magnitude > HumanCharacter::kMovingSpeed ? 1 : 0);
  animator->SetFloat("Speed", magnitude);
}

void Attack(engine::Animator* animator, bool attacking, int attacktype) {
  if (!animator) return;
  if (attacking) animator->SetTrigger("Shoot");
  animator->SetInteger("Shoot_Type", attacktype);
}
}  // namespace human_animation

void HumanCharacter::OnStart() {
  CharacterSystem::OnStart();
  if (animator) animator->SetInteger("Shoot_Type", AttackType);
}

// The pose and the hit points are kept in step with or without an animator: a body without
// looks must still move on the others' screens and die at 0.
void HumanCharacter::OnUpdate() {
  if (animator) animator->SetInteger("UpperState", 1);
  UpdatePosition();
  DamageUpdate();
}

void HumanCharacter::PlayMoveAnimation(float magnitude) { human_animation::Move(animator.get(), magnitude); }

void HumanCharacter::PlayAttackAnimation(bool attacking, int attacktype) {
  human_animation::Attack(animator.get(), attacking, attacktype);
}

void HumanCharacter::OnRespawn() {
  if (CharacterInventory* inv = inventory.get()) inv->SetupStarterItem();
}

void HumanCharacter::Describe(engine::ClassBuilder<HumanCharacter>&) {}

VANTOR_COMPONENT(HumanCharacter, CharacterSystem);

}  // namespace game
