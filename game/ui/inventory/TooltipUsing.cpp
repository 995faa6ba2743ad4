/*
 * Runs the buttons of the actions tooltip and decides when a press should close it. Each button
 * sets interactive before acting on the local inventory, and OnLateUpdate reads that flag one
 * frame after the release to tell a button press from a press elsewhere.
 */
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
  // Forgets a press tracked during an earlier showing, which could otherwise close the tooltip
  // just after it opens.
  onpress = pressEnded = false;
  TooltipInstance::ShowTooltip(itemCol, pos);
}

void TooltipUsing::ShowTooltip(const ItemCollectorPtr& itemCol, glm::vec2 pos, const std::string& type) {
  onpress = pressEnded = false;
  TooltipInstance::ShowTooltip(itemCol, pos, type);
}

// The canvas hands out the release's click after the frame's late updates, so the press that
// ended is judged a frame later, once a button of the tooltip had its say.
void TooltipUsing::OnLateUpdate() {
  // With the button down in frame 1 and up in frame 2, onpress is set in 1 and pressEnded in 2;
  // frame 3 hides the tooltip unless interactive was set in between.
  if (engine::Input::GetMouseButton(0) || engine::Input::GetMouseButton(1)) {
    onpress = true;
  } else if (pressEnded) {
    if (!interactive) HideTooltip();
    interactive = pressEnded = false;
  } else if (onpress || MouseLock::MouseLocked()) {
    pressEnded = true;
    onpress = false;
  }
}

void TooltipUsing::Use() {
  interactive = true;
  // The tooltip stays open when UseRecord returns false, unlike Unequip and Delete, which hide it
  // in any case.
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
