/*
 * Turns a drop on a slot into a swap of two records in one inventory. OnDrop resolves the dragged
 * object to a slot, and DropFrom checks both slots before the inventory is touched.
 */
#include "game/ui/inventory/DropSwapItem.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Fail.h"
#include "game/items/CharacterInventory.h"
#include "game/ui/inventory/DragItem.h"
#include "game/ui/inventory/GUIItemCollector.h"

namespace game {

void DropSwapItem::OnStart() {
  if (!GUIItem) GUIItem = gameObject().GetComponent<GUIItemCollector>();
}

void DropSwapItem::OnDrop(const engine::ui::PointerEventData& e) { DropFrom(DragItem::DraggedSlot(e.pointerDrag.get())); }

bool DropSwapItem::DropFrom(GUIItemCollector* dropped) {
  if (!GUIItem || !GUIItem->Item || !GUIItem->currentInventory || !dropped || !dropped->Item) return false;
  // The receiving slot must be one of these two types, whereas the dropped slot is refused only
  // when it belongs to a shop.
  if (GUIItem->Type != "Stock" && GUIItem->Type != "Inventory") return false;
  if (dropped->Type == "Shop") return false;
  CharacterInventory* inventory = GUIItem->currentInventory.get();
  // Compares the inventories by address; unlike the quiet refusals above, this one carries a
  // message.
  VANTOR_FAIL_IF(dropped->currentInventory != inventory, false,
                 "Swap between two inventories refused: units move between them through the trade");
  inventory->SwarpCollector(GUIItem->Item.get(), dropped->Item.get());
  return true;
}

void DropSwapItem::Describe(engine::ClassBuilder<DropSwapItem>& c) { c.Field("GUIItem", &DropSwapItem::GUIItem); }

VANTOR_COMPONENT(DropSwapItem, engine::Component);

}  // namespace game
