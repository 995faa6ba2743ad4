/*
 * Equips a slot's record some time after the slot is enabled. OnEnable finds the slot and starts
 * the routine, which checks the slot, the record and the inventory only after its wait, since all
 * of them may have changed by then.
 */
#include "game/ui/inventory/desbugar.h"

#include <algorithm>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "game/items/CharacterInventory.h"
#include "game/ui/inventory/GUIItemCollector.h"
#include "game/ui/inventory/LocalCharacter.h"

namespace game {

void desbugar::OnEnable() {
  slot_ = gameObject().GetComponent<GUIItemCollector>();
  StartRoutine(EquipLater());
}

engine::Routine desbugar::EquipLater() {
  co_await engine::Seconds(2);
  // Written before the checks, so the line appears even when nothing is equipped.
  world().log().Write("Desbugaporra");
  if (!slot_ || !slot_->gameObject().activeInHierarchy() || !slot_->Item) co_return;
  CharacterInventory* inventory = LocalInventory();
  if (!inventory) co_return;
  const auto& list = inventory->Items;
  if (std::find(list.begin(), list.end(), slot_->Item) == list.end()) co_return;
  inventory->EquipItemByCollector(slot_->Item);
}

VANTOR_COMPONENT(desbugar, engine::Component);

}  // namespace game
