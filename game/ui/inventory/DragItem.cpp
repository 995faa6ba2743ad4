/*
 * Adds the inventory's rules to the shared drag. Drop targets call DraggedSlot to turn the event's
 * dragged object into a slot and then work with that slot's Item, while OnEndDrag handles a
 * release over nothing.
 */
#include "game/ui/inventory/DragItem.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/gui/canvas/Image.h"
#include "game/items/CharacterInventory.h"
#include "game/ui/inventory/GUIItemCollector.h"
#include "game/ui/inventory/LocalCharacter.h"

namespace game {

GUIItemCollector* DragItem::DraggedSlot(const engine::GameObject* dragged) {
  if (!dragged) return nullptr;
  if (auto* drag = dragged->GetComponent<DragItem>(); drag && drag->GUIItem) return drag->GUIItem.get();
  return dragged->GetComponent<GUIItemCollector>();
}

void DragItem::OnStart() {
  if (!GUIItem) GUIItem = gameObject().GetComponent<GUIItemCollector>();
  if (GUIItem && GUIItem->Item && GUIItem->Item->Item && GUIItem->Icon)
    ShowIcon(GUIItem->Icon.get(), GUIItem->Item->Item->ImageSprite);
}

void DragItem::OnEndDrag(const engine::ui::PointerEventData& e) {
  // Runs before the checks so that the picture goes even when nothing is dropped.
  DragIcon::OnEndDrag(e);
  // A set pointerEnter means that something lies under the pointer, and the release is then left
  // to that target.
  if (!DropOutside || e.pointerEnter || !GUIItem || !GUIItem->Item) return;
  CharacterInventory* inventory = LocalInventory();
  // Slots showing another inventory, such as a storage box, drop nothing.
  if (inventory && GUIItem->currentInventory == inventory)
    inventory->DropItemByCollector(GUIItem->Item.get(), GUIItem->Item->Num);
}

engine::ui::Image* DragItem::Picture() const {
  if (GUIItem && GUIItem->Icon) return GUIItem->Icon.get();
  return gameObject().GetComponent<engine::ui::Image>();
}

void DragItem::Describe(engine::ClassBuilder<DragItem>& c) {
  c.Field("GUIItem", &DragItem::GUIItem);
  c.Field("DropOutside", &DragItem::DropOutside);
}

VANTOR_COMPONENT(DragItem, DragIcon);

}  // namespace game
