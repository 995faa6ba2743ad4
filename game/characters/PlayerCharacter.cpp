#include "game/characters/PlayerCharacter.h"

#include "engine/anim/Animator.h"
#include "game/characters/CharacterRecords.h"
#include "game/characters/HumanCharacter.h"
#include "game/core/Vantor.h"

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

void PlayerCharacter::OnThisThingDead() {
  // The server removes the record only for the user its connection proved; any other peer
  // drops its own copy of that record, if it has one.
  if (isServer())
    RemoveCharacterData();
  else if (auto* records = Vantor::As<CharacterRecords>(&Vantor::playerSave))
    records->DeleteSave(UserID.get(), CharacterKey.get(), UserName.get());
  // The death and the killer's kill are counted once ScoreManager keeps scores; the inventory
  // falls as a backpack once CharacterItemDroper arrives.
}

void PlayerCharacter::Describe(engine::ClassBuilder<PlayerCharacter>& c) {
  c.Field("ToggleFlashlight", &PlayerCharacter::ToggleFlashlight);
}

VANTOR_COMPONENT(PlayerCharacter, CharacterSystem);

}  // namespace game
