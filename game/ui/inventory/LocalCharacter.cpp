/*
 * Follows the chain from player manager to character to inventory on every call and stores
 * nothing, so a replaced character is picked up at the next call.
 */
#include "game/ui/inventory/LocalCharacter.h"

#include "game/characters/CharacterSystem.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/players/PlayerManager.h"

namespace game {

CharacterSystem* LocalCharacter() {
  PlayerManager* manager = Vantor::playerManager();
  return manager ? manager->PlayingCharacter.get() : nullptr;
}

CharacterInventory* LocalInventory() {
  CharacterSystem* character = LocalCharacter();
  return character ? character->gameObject().GetComponent<CharacterInventory>() : nullptr;
}

}  // namespace game
