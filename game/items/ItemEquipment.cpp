/*
 * Gives body models their attack effects in two stages: start-up resolves what a model needs, and
 * each later Action() plays from it. OnStart caches the AudioSource and passes the hit sounds to
 * the wearer at the hierarchy root, so a model must already hang below its body when it starts.
 * Action sends the sound through PlayFire first, then switches a part or spawns a flash.
 */
#include "game/items/ItemEquipment.h"

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace game {

namespace {
// The audio source of the model and the wearer at the root of its body; the wearer takes the
// model's hit sounds.
ItemWearer* FindWearer(engine::Component& model, const SoundList& damageSound) {
  // Null when the root object carries no ItemWearer; the hit sounds are then handed to nobody.
  ItemWearer* wearer = model.gameObject().root().GetComponent<ItemWearer>();
  if (wearer) wearer->SetDamageSound(damageSound);
  return wearer;
}

void PlayFire(engine::AudioSource* source, const std::shared_ptr<const engine::AudioClip>& clip) {
  // The source is null before OnStart or on a model without one, and the clip is null when none is
  // set; either way the call is silent and the caller's visual effect still follows.
  if (source && clip && source->enabled()) source->PlayOneShot(clip);
}
}  // namespace

void ItemEquipment::Describe(engine::ClassBuilder<ItemEquipment>& c) { c.Field("itemType", &ItemEquipment::itemType); }

void ItemToggleEquipment::OnStart() {
  audioSource_ = gameObject().GetComponent<engine::AudioSource>();
  character_ = FindWearer(*this, DamageSound);
}

void ItemToggleEquipment::Action() {
  PlayFire(audioSource_.get(), SoundFire);
  // This applies the fixed IsActive value and does not flip the current state: with IsActive true,
  // the first action shows the part and later ones leave it shown.
  if (ItemToggle) ItemToggle->SetActive(IsActive);
}

void ItemToggleEquipment::Describe(engine::ClassBuilder<ItemToggleEquipment>& c) {
  c.Field("ItemToggle", &ItemToggleEquipment::ItemToggle);
  c.Field("IsActive", &ItemToggleEquipment::IsActive);
  c.Field("SoundFire", &ItemToggleEquipment::SoundFire);
  c.Field("DamageSound", &ItemToggleEquipment::DamageSound);
}

void ItemWeaponEquipment::OnStart() {
  audioSource_ = gameObject().GetComponent<engine::AudioSource>();
  character_ = FindWearer(*this, DamageSound);
}

void ItemWeaponEquipment::Action() {
  PlayFire(audioSource_.get(), SoundFire);
  if (!MuzzleFX) return;
  engine::GameObject* flash =
      world().assets().Instantiate(MuzzleFX, transform().position(), transform().rotation(), &gameObject());
  // Each flash gets its own timer, so two actions within 2 seconds leave two flashes under the
  // model at once.
  if (flash) world().Destroy(flash, kMuzzleFXLifeTime);
}

void ItemWeaponEquipment::Describe(engine::ClassBuilder<ItemWeaponEquipment>& c) {
  c.Field("MuzzleFX", &ItemWeaponEquipment::MuzzleFX);
  c.Field("SoundFire", &ItemWeaponEquipment::SoundFire);
  c.Field("DamageSound", &ItemWeaponEquipment::DamageSound);
}

VANTOR_COMPONENT(ItemEquipment, engine::Component);
VANTOR_COMPONENT(ItemToggleEquipment, ItemEquipment);
VANTOR_COMPONENT(ItemWeaponEquipment, ItemEquipment);
VANTOR_COMPONENT(StickerEffect, engine::Component);
VANTOR_COMPONENT(WeaponEffect, StickerEffect);

}  // namespace game
