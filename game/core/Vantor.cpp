/*
 * Answers the static accessors of Vantor from the HubSystem of the current world. Each accessor
 * passes Entry a pointer to one hub field, and Entry does the lookup and the null tests, so no
 * accessor keeps state of its own. NetworkObject bypasses the hub and searches the objects
 * directly.
 */
#include "game/core/Vantor.h"

#include "engine/core/World.h"
#include "game/core/GameManager.h"
#include "game/core/HubSystem.h"
#include "game/hud/CharacterHUDCanvas.h"
#include "game/items/ItemCrafterManager.h"
#include "game/items/ItemManager.h"
#include "game/net/GameNetwork.h"
#include "game/net/NetworkSyncObject.h"
#include "game/net/PlayerManager.h"
#include "game/net/SceneManager.h"
#include "game/save/CharacterManager.h"
#include "game/save/PlayerSave.h"
#include "game/ui/menus/Popup.h"

namespace game {

namespace {
// T is deduced from the field, so an accessor paired with a field of an unrelated class does not
// compile.
template <class T>
T* Entry(engine::Ref<T> HubSystem::*entry) {
  // The hub itself can be missing as well as the entry; both come out as nullptr, so callers need
  // only one test.
  HubSystem* hub = HubSystem::Find();
  return hub ? (hub->*entry).get() : nullptr;
}
}  // namespace

GameNetwork* Vantor::gameNetwork() { return Entry(&HubSystem::gameNetwork); }
GameManager* Vantor::gameManager() { return Entry(&HubSystem::gameManager); }
CharacterManager* Vantor::characterManager() { return Entry(&HubSystem::characterManager); }
ItemManager* Vantor::itemManager() { return Entry(&HubSystem::itemManager); }
ItemCrafterManager* Vantor::itemCraftManager() { return Entry(&HubSystem::itemCraftManager); }
PlayerManager* Vantor::playerManager() { return Entry(&HubSystem::playerManager); }
PlayerSave* Vantor::playerSave() { return Entry(&HubSystem::playerSave); }
Popup* Vantor::popup() { return Entry(&HubSystem::popup); }
SceneManager* Vantor::sceneManager() { return Entry(&HubSystem::sceneManager); }
CharacterHUDCanvas* Vantor::Hud() { return Entry(&HubSystem::Hud); }

std::string Vantor::GameKeyVersion() {
  // Returned by value, so a caller's text is not changed by a later fill.
  HubSystem* hub = HubSystem::Find();
  return hub ? hub->GameKeyVersion : std::string();
}

NetworkSyncObject* Vantor::NetworkObject() { return engine::FindObjectOfType<NetworkSyncObject>(); }

}  // namespace game
