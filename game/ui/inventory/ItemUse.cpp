#include "game/ui/inventory/ItemUse.h"

#include "engine/core/GameObject.h"
#include "game/characters/CharacterSystem.h"
#include "game/characters/ConsumableEffects.h"
#include "game/items/CharacterInventory.h"

namespace game {

engine::GameObject* ConsumeRecord(CharacterInventory& inventory, const ItemCollectorPtr& record) {
  if (!record || !record->Item || record->Num < 1) return nullptr;
  auto* character = inventory.gameObject().GetComponent<CharacterSystem>();
  if (!character || !ConsumableEffects::EffectOf(*record->Item)) return nullptr;
  // The unit goes first: a record no longer in the list (a stale slot) gives nothing.
  if (!inventory.RemoveItemByCollector(record.get(), 1)) return nullptr;
  return ConsumableEffects::Use(*character, *record->Item);
}

bool UseRecord(CharacterInventory* inventory, const ItemCollectorPtr& record) {
  if (!inventory || !record) return false;
  if (!ConsumeRecord(*inventory, record)) inventory->EquipItemByCollector(record);
  return true;
}

}  // namespace game
