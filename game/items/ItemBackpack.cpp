/*
 * Gives a backpack to a character through its own message, using ItemData's pickup guard and
 * removal.
 */
#include "game/items/ItemBackpack.h"

namespace game {

void ItemBackpack::Pickup(engine::Component* character) {
  if (!BeginPickup(character)) return;
  character->gameObject().SendMessage("PickupItemBackpackCallback", this);
  RemoveItem();
}

VANTOR_COMPONENT(ItemBackpack, ItemData);

}  // namespace game
