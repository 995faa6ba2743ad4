#include "game/ui/inventory/TooltipUsing.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/input/Input.h"
#include "game/control/MouseLock.h"
#include "game/items/CharacterInventory.h"
#include "game/ui/inventory/ItemUse.h"
#include "game/ui/inventory/LocalCharacter.h"
#include "game/ui/inventory/TooltipsManager.h"

namespace game {

TooltipUsing* TooltipUsing::Instance() { return TooltipsManager::First<TooltipUsing>(); }

void TooltipUsing::ShowTooltip(const ItemCollectorPtr& itemCol, glm::vec2 pos) {
  onpress = false;
  TooltipInstance::ShowTooltip(itemCol, pos);
}

void TooltipUsing::ShowTooltip(const ItemCollectorPtr& itemCol, glm::vec2 pos, const std::string& type) {
  onpress = false;
  TooltipInstance::ShowTooltip(itemCol, pos, type);
}

void TooltipUsing::OnLateUpdate() {
  if (engine::Input::GetMouseButton(0) || engine::Input::GetMouseButton(1)) {
    onpress = true;
  } else if (onpress || MouseLock::MouseLocked()) {
    if (!interactive) HideTooltip();
    interactive = onpress = false;
  }
}

void TooltipUsing::Use() {
  interactive = true;
  if (UseRecord(LocalInventory(), Item)) HideTooltip();
}

void TooltipUsing::Unequip() {
  interactive = true;
  if (CharacterInventory* inventory = LocalInventory(); inventory && Item) inventory->RemoveEquipItemByCollector(Item.get());
  HideTooltip();
}

void TooltipUsing::Delete() {
  interactive = true;
  if (CharacterInventory* inventory = LocalInventory(); inventory && Item)
    inventory->DropItemByCollector(Item.get(), Item->Num);
  HideTooltip();
}

void TooltipUsing::Describe(engine::ClassBuilder<TooltipUsing>& c) {
  c.Message("Use", &TooltipUsing::Use);
  c.Message("Unequip", &TooltipUsing::Unequip);
  c.Message("Delete", &TooltipUsing::Delete);
}

VANTOR_COMPONENT(TooltipUsing, TooltipInstance);

}  // namespace game
