#pragma once
// DropShortcut: one button of the shortcut bar. After every frame it shows the local character's
// record bound to its ShortcutIndex; a record dropped on it is bound to that number (the record
// that had it takes the dropped one's old number, -1 from the grid); its Key (1-9 on the bar) or
// a press of the button puts the record in the hand.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/gui/canvas/CanvasEvents.h"
#include "engine/input/Input.h"
#include "game/items/ItemCollector.h"

namespace game {

class GUIItemCollector;

class DropShortcut : public engine::Component, public engine::ui::DropHandler {
 public:
  int ShortcutIndex = 0;                    // authored: the shortcut number of this button
  engine::KeyCode Key = engine::KeyCode::None;  // authored

  // Binds a record to this button; nothing without the local character.
  void Bind(const ItemCollectorPtr& record);
  // Equips the button's record in the local character's hand.
  void UseItem();
  // The record the button shows.
  ItemCollectorPtr record() const;

  void OnStart() override;
  void OnUpdate() override;
  void OnLateUpdate() override;
  void OnDrop(const engine::ui::PointerEventData& e) override;
  static void Describe(engine::ClassBuilder<DropShortcut>& c);

 private:
  engine::Ref<GUIItemCollector> button_;
};

}  // namespace game
