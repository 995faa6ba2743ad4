#pragma once
// ItemEquipment: a model that attaches to a character's ItemSticker of its kind; Action() plays
// its effect on every peer when the character attacks (the base does nothing).
//
// ItemToggleEquipment: a model with a part it switches (a torch's flame) and a sound.
// ItemWeaponEquipment: a gun on the body, with a sound and a muzzle flash.
// Both, at start, find the audio source on their own object and the wearer on the root of the
// body, and hand the wearer their DamageSound (what it plays when its hits land).
//
// StickerEffect and WeaponEffect mark effect objects on a body; they have no behaviour.
#include "engine/audio/AudioSource.h"
#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/items/EquipType.h"
#include "game/items/ItemWearer.h"

namespace game {

class ItemEquipment : public engine::Component {
 public:
  EquipType itemType = EquipType::None;
  virtual void Action() {}

  static void Describe(engine::ClassBuilder<ItemEquipment>& c);
};

class ItemToggleEquipment : public ItemEquipment {
 public:
  engine::Ref<engine::GameObject> ItemToggle;         // set active to IsActive by every action
  bool IsActive = false;
  std::shared_ptr<const engine::AudioClip> SoundFire;  // played once by every action
  SoundList DamageSound;                               // handed to the wearer at start

  // The sound once (when the model's audio source is enabled), then the toggle.
  void Action() override;
  void OnStart() override;
  static void Describe(engine::ClassBuilder<ItemToggleEquipment>& c);

 private:
  engine::Ref<engine::AudioSource> audioSource_;
  engine::Ref<ItemWearer> character_;
};

class ItemWeaponEquipment : public ItemEquipment {
 public:
  engine::Prefab MuzzleFX;                             // a copy flashes on the model for 2 s
  std::shared_ptr<const engine::AudioClip> SoundFire;
  SoundList DamageSound;

  static constexpr float kMuzzleFXLifeTime = 2;

  // The sound once (when the model's audio source is enabled), then a muzzle flash.
  void Action() override;
  void OnStart() override;
  static void Describe(engine::ClassBuilder<ItemWeaponEquipment>& c);

 private:
  engine::Ref<engine::AudioSource> audioSource_;
  engine::Ref<ItemWearer> character_;
};

class StickerEffect : public engine::Component {
 public:
  static void Describe(engine::ClassBuilder<StickerEffect>&) {}
};

class WeaponEffect : public StickerEffect {
 public:
  static void Describe(engine::ClassBuilder<WeaponEffect>&) {}
};

}  // namespace game
