#pragma once
// DragItem: drags an inventory slot. At start it takes the slot's GUIItemCollector (unless one is
// authored) and shows the record's icon; the drag shows the slot's icon. With DropOutside, a slot
// of the local character's inventory let go over no panel at all drops its whole record on the
// ground beside the player.
#include "engine/core/Ref.h"
#include "game/items/ItemCollector.h"
#include "game/ui/inventory/DragIcon.h"

namespace game {

class GUIItemCollector;

class DragItem : public DragIcon {
 public:
  engine::Ref<GUIItemCollector> GUIItem;
  bool DropOutside = false;  // authored

  // What a drop receives from a dragged object: its DragItem's slot, else its own
  // GUIItemCollector (a shortcut button); nullptr for anything else.
  static GUIItemCollector* DraggedSlot(const engine::GameObject* dragged);

  void OnStart() override;
  void OnEndDrag(const engine::ui::PointerEventData& e) override;
  static void Describe(engine::ClassBuilder<DragItem>& c);

 protected:
  engine::ui::Image* Picture() const override;
};

}  // namespace game
