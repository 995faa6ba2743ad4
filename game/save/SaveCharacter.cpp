/*
 * Copies one character's state between the live object and its save record, through free functions
 * that take the character by reference and keep nothing themselves. ReadInventory and
 * ApplyInventory mirror each other over the record's inventory text, sticker text and held index.
 * SetVitals writes hit points without checking who may do so; ChangesVitalsHere answers that
 * question separately.
 */
#include "game/save/SaveCharacter.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/net/NetworkIdentity.h"
#include "game/combat/CharacterSystem.h"
#include "game/items/CharacterInventory.h"
#include "game/save/PlayerSave.h"

namespace game::save {

Identity IdentityOf(CharacterSystem& c) { return {c.UserID.get(), c.CharacterKey.get(), c.UserName.get()}; }

std::string CharacterKeyOf(CharacterSystem& c) { return c.CharacterKey.get(); }

bool IsAlive(CharacterSystem& c) { return c.IsAlive && c.HP.get() > 0; }

int HealthOf(CharacterSystem& c) { return c.HP.get(); }

engine::Vec3 PositionOf(CharacterSystem& c) { return c.transform().position(); }

void MoveTo(CharacterSystem& c, engine::Vec3 position) { c.transform().SetPosition(position); }

void ReadInventory(CharacterSystem& c, PlayerSaveData& into) {
  CharacterInventory* inventory = c.inventory.get();
  into.ItemData = inventory ? inventory->GetItemDataText() : "";
  into.EquipData = inventory ? inventory->GenStickerTextData() : "";
  // A negative index is stored as 0, so -1 from the inventory becomes 0 in the record.
  into.FPSItemIndex = inventory ? std::max(0, inventory->GetCollectorFPSindex()) : 0;
}

void ReadNeeds(CharacterSystem&, PlayerSaveData& into) {
  into.Food = 0;
  into.Water = 0;
}

bool HasInventory(CharacterSystem& c) { return bool(c.inventory); }

void ApplyInventory(CharacterSystem& c, const PlayerSaveData& data) {
  CharacterInventory* inventory = c.inventory.get();
  if (!inventory) return;
  inventory->SetupStarterItem();
  inventory->SetItemsFromText(data.ItemData);
  inventory->UpdateSticker(data.EquipData);
  // The index counts into Items as just rebuilt from the text, so this check has to follow
  // SetItemsFromText. With three items, 2 equips the last one and 3 equips nothing.
  if (data.FPSItemIndex >= 0 && data.FPSItemIndex < int(inventory->Items.size()))
    inventory->EquipItemByCollector(inventory->Items[size_t(data.FPSItemIndex)]);
}

bool ChangesVitalsHere(CharacterSystem& c) {
  engine::net::NetworkIdentity* identity = c.identity();
  // The tests run left to right, so a null identity is never dereferenced.
  return !identity || !identity->spawned() || identity->isServer();
}

void SetVitals(CharacterSystem& c, std::optional<int> health, std::optional<int>, std::optional<int>) {
  c.HP = health.value_or(c.HPmax.get());
}

}  // namespace game::save
