#pragma once
// GUIItemDataNeed: one ingredient row of the craft list: the item, and "X " + Need, followed by
// " Ready" in the Ready colour when the inventory holds that many (in one record), else in the
// NotReady colour.
#include "engine/core/Math.h"
#include "game/ui/inventory/GUIItemData.h"

namespace game {

class CharacterInventory;

class GUIItemDataNeed : public GUIItemData {
 public:
  engine::Color Ready{0, 1, 0, 1};
  engine::Color NotReady{1, 0, 0, 1};
  engine::Ref<CharacterInventory> Inventory;
  int Need = 0;

  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<GUIItemDataNeed>& c);
};

}  // namespace game
