#pragma once
// ItemBackpack: a dropped backpack holding a whole inventory.
#include <string>

#include "game/items/ItemData.h"

namespace game {

class ItemBackpack : public ItemData {
 public:
  // Inventory text of the content. Set on the server when the backpack is spawned; kept there
  // only, not part of the object's network state.
  std::string SyncItemdata;

  // Hands the content to the character (message "PickupItemBackpackCallback") once, then goes.
  void Pickup(engine::Component* character) override;
  // Unlike other items, a backpack does nothing when it appears.
  void OnCreate() override {}
};

}  // namespace game
