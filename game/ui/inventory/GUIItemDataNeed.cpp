/*
 * Adds the needed count to the base item row and asks the inventory again on every update, so the
 * text and colour follow what is held.
 */
#include "game/ui/inventory/GUIItemDataNeed.h"

#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/gui/canvas/Text.h"
#include "game/items/CharacterInventory.h"

namespace game {

void GUIItemDataNeed::OnUpdate() {
  GUIItemData::OnUpdate();
  if (!Item || !Num || !Inventory) return;
  bool ready = Inventory->CheckItem(Item.get(), Need);
  // With Need 3 this gives "X 3 Ready" or "X 3".
  Num->text = "X " + std::to_string(Need) + (ready ? " Ready" : "");
  Num->color = ready ? Ready : NotReady;
}

void GUIItemDataNeed::Describe(engine::ClassBuilder<GUIItemDataNeed>& c) {
  c.Field("Ready", &GUIItemDataNeed::Ready);
  c.Field("NotReady", &GUIItemDataNeed::NotReady);
}

VANTOR_COMPONENT(GUIItemDataNeed, GUIItemData);

}  // namespace game
