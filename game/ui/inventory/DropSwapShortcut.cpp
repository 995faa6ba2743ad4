/*
 * Passes the records of two shortcut buttons to the inventory to exchange their numbers. Neither
 * button's Item is changed here; a DropShortcut picks up the new binding at its next late update.
 */
#include "game/ui/inventory/DropSwapShortcut.h"

#include "engine/content/ComponentRegistry.h"
#include "game/items/CharacterInventory.h"
#include "game/ui/inventory/GUIItemCollector.h"
#include "game/ui/inventory/LocalCharacter.h"

namespace game {

void DropSwapShortcut::OnStart() { button_ = gameObject().GetComponent<GUIItemCollector>(); }

void DropSwapShortcut::OnDrop(const engine::ui::PointerEventData& e) {
  CharacterInventory* inventory = LocalInventory();
  engine::GameObject* dragged = e.pointerDrag.get();
  auto* other = dragged ? dragged->GetComponent<GUIItemCollector>() : nullptr;
  // A button released over itself has nothing to exchange.
  if (!inventory || !button_ || !other || other == button_.get()) return;
  inventory->SwarpShortcut(other->Item.get(), button_->Item.get());
}

VANTOR_COMPONENT(DropSwapShortcut, engine::Component);

}  // namespace game
