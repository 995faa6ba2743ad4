#pragma once
// The local character of the inventory screens: the player manager's PlayingCharacter, and its
// inventory. nullptr when there is no player manager, no character or no inventory.
namespace game {

class CharacterSystem;
class CharacterInventory;

CharacterSystem* LocalCharacter();
CharacterInventory* LocalInventory();

}  // namespace game
