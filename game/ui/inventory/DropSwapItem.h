#pragma once
// DropSwapItem: a slot that takes a dropped slot. Within one inventory the two records swap their
// contents (the list is reordered; shortcut numbers travel with the units). Between two
// inventories (a storage box and the player) units only move through the containers' trade,
// which the server checks and keeps; a swap of the two local copies would make or lose items, so
// such a drop is refused here.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/gui/canvas/CanvasEvents.h"

namespace game {

class GUIItemCollector;

class DropSwapItem : public engine::Component, public engine::ui::DropHandler {
 public:
  engine::Ref<GUIItemCollector> GUIItem;  // this slot (found at start when not authored)

  // Swaps this slot's record with the dropped slot's; false when nothing was swapped.
  bool DropFrom(GUIItemCollector* dropped);

  void OnStart() override;
  void OnDrop(const engine::ui::PointerEventData& e) override;
  static void Describe(engine::ClassBuilder<DropSwapItem>& c);
};

}  // namespace game
