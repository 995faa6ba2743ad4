/*
 * Gathers the managers found in a world into that world's HubSystem. A static table pairs each
 * class name with a function that searches for the class and stores the result in one hub field.
 * OnCreate runs the whole table through Fill, while FillOrder reads only its names. The table is
 * shared by all worlds in the process, so its functions take the world and the hub as arguments.
 */
#include "game/core/VantorManager.h"

#include <functional>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "game/core/GameManager.h"
#include "game/core/HubSystem.h"
#include "game/hud/CharacterHUDCanvas.h"
#include "game/items/ItemCrafterManager.h"
#include "game/items/ItemManager.h"
#include "game/net/GameNetwork.h"
#include "game/net/PlayerManager.h"
#include "game/net/SceneManager.h"
#include "game/save/CharacterManager.h"
#include "game/save/PlayerSave.h"
#include "game/ui/menus/Popup.h"

namespace game {

namespace {

struct HubEntry {
  const char* className;
  std::function<void(engine::World&, HubSystem&)> fill;
};

template <class T>
HubEntry Entry(const char* className, engine::Ref<T> HubSystem::*entry) {
  // Assigns the search result even when nothing was found, so a refill also clears the entry of a
  // manager that is no longer there.
  return {className, [entry](engine::World& world, HubSystem& hub) { hub.*entry = world.FindObjectOfType<T>(); }};
}

const std::vector<HubEntry>& Entries() {
  // Built on the first call and then reused; the order of the lines is the order of the fill.
  static const std::vector<HubEntry> entries = {
      Entry("GameNetwork", &HubSystem::gameNetwork),
      Entry("GameManager", &HubSystem::gameManager),
      Entry("CharacterManager", &HubSystem::characterManager),
      Entry("ItemManager", &HubSystem::itemManager),
      Entry("ItemCrafterManager", &HubSystem::itemCraftManager),
      Entry("PlayerManager", &HubSystem::playerManager),
      Entry("PlayerSave", &HubSystem::playerSave),
      Entry("Popup", &HubSystem::popup),
      Entry("SceneManager", &HubSystem::sceneManager),
      Entry("CharacterHUDCanvas", &HubSystem::Hud),
  };
  return entries;
}

}  // namespace

std::vector<std::string> VantorManager::FillOrder() {
  std::vector<std::string> names;
  for (const HubEntry& e : Entries()) names.push_back(e.className);
  return names;
}

void VantorManager::Fill() {
  HubSystem& hub = HubSystem::Of(world());
  for (const HubEntry& e : Entries()) e.fill(world(), hub);
  // Replaces the key left by an earlier fill: the last manager created wins.
  hub.GameKeyVersion = GameKeyVersion;
}

void VantorManager::OnCreate() { Fill(); }

void VantorManager::Describe(engine::ClassBuilder<VantorManager>& c) {
  c.Field("GameKeyVersion", &VantorManager::GameKeyVersion);
}

VANTOR_COMPONENT(VantorManager, engine::Component);

}  // namespace game
