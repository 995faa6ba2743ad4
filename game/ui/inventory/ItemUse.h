#pragma once
// What "Use" does to a record of the local character's inventory. A consumable (food, drink,
// medicine, fuel: an item with an effect template) is used up one unit at a time: a copy of its
// effect is made under the character, where it acts once and removes itself. Anything else is
// equipped: its model on the body, its first-person object in the hand.
//
// The effect template of the item "templates/items/CannedFood" is "templates/effects/CannedFood"
// (ConsumableEffects); only a character's inventory consumes.
#include "game/items/ItemCollector.h"

namespace engine {
class GameObject;
}

namespace game {

class CharacterInventory;

// The copy of the record's effect made under the inventory's character, or nullptr when the item
// has no effect (then nothing was done).
engine::GameObject* ConsumeRecord(CharacterInventory& inventory, const ItemCollectorPtr& record);
// Consumes or equips; false without an inventory or a record (nothing was done).
bool UseRecord(CharacterInventory* inventory, const ItemCollectorPtr& record);

}  // namespace game
