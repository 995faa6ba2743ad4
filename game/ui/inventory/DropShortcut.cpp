/*
 * Keeps a shortcut button in step with the local inventory and turns keys and drops into inventory
 * calls. The binding lives in the record's Shortcut number; the button's Item only mirrors it and
 * is looked up again at every late update. UseItem acts on that mirrored record.
 */
#include "game/ui/inventory/DropShortcut.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/gui/canvas/Image.h"
#include "game/items/CharacterInventory.h"
#include "game/ui/inventory/DragItem.h"
#include "game/ui/inventory/GUIItemCollector.h"
#include "game/ui/inventory/LocalCharacter.h"

namespace game {

void DropShortcut::OnStart() { button_ = gameObject().GetComponent<GUIItemCollector>(); }

ItemCollectorPtr DropShortcut::record() const { return button_ ? button_->Item : nullptr; }

void DropShortcut::OnUpdate() {
  if (Key != engine::KeyCode::None && engine::Input::GetKeyDown(Key)) UseItem();
}

// Looking the record up afresh means that a binding changed elsewhere reaches the button without
// any notification.
void DropShortcut::OnLateUpdate() {
  CharacterInventory* inventory = LocalInventory();
  if (!inventory || !button_) return;
  button_->Item = inventory->GetItemByShortCutIndex(ShortcutIndex);
  button_->currentInventory = inventory;
  if (engine::ui::Image* icon = button_->Icon.get()) {
    bool shown = button_->Item && button_->Item->Item;
    icon->SetEnabled(shown);
    if (shown) ShowIcon(icon, button_->Item->Item->ImageSprite);
  }
}

void DropShortcut::Bind(const ItemCollectorPtr& D) {
  CharacterInventory* inventory = LocalInventory();
  if (!inventory || !D || !button_) return;
  // The swap must come before D takes its new number, or the other record would receive that one
  // instead of D's old one. With D on 2 dropped on button 5, the record there gets 2 and D gets 5.
  inventory->SwarpShortcut(D.get(), button_->Item.get());
  D->Shortcut = ShortcutIndex;
  // Lets UseItem find D at once, before the next late update.
  button_->Item = D;
}

void DropShortcut::OnDrop(const engine::ui::PointerEventData& e) {
  if (GUIItemCollector* dropped = DragItem::DraggedSlot(e.pointerDrag.get())) Bind(dropped->Item);
}

void DropShortcut::UseItem() {
  CharacterInventory* inventory = LocalInventory();
  if (inventory && button_ && button_->Item) inventory->EquipItemByCollector(button_->Item);
}

void DropShortcut::Describe(engine::ClassBuilder<DropShortcut>& c) {
  c.Field("ShortcutIndex", &DropShortcut::ShortcutIndex);
  c.Field("Key", &DropShortcut::Key);
  c.Message("UseItem", &DropShortcut::UseItem);
}

VANTOR_COMPONENT(DropShortcut, engine::Component);

}  // namespace game
