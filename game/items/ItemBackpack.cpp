/*
 * Offers a backpack to a character under ItemData's pickup guard, with a message of its own.
 */
#include "game/items/ItemBackpack.h"

namespace game {

void ItemBackpack::Pickup(engine::Component* character) {
  if (!BeginPickup(character)) return;
  character->gameObject().SendMessage("PickupItemBackpackCallback", this);
  FinishPickup(character);
}

VANTOR_COMPONENT(ItemBackpack, ItemData);

}  // namespace game
