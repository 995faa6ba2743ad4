// Filling the hub from the real menu and level: which managers each entry holds, the version
// key, and a scene without a VantorManager leaving the previous hub in place.
#include <gtest/gtest.h>

#include <functional>

#include "game/core/Vantor.h"
#include "game/hub/VantorManager.h"
#include "game/hud/CharacterHUDCanvas.h"
#include "game/items/ItemCrafterManager.h"
#include "game/items/ItemManager.h"
#include "game/net/GameManager.h"
#include "game/net/GameNetwork.h"
#include "game/net/SceneManager.h"
#include "game/players/PlayerManager.h"
#include "game/save/CharacterManager.h"
#include "game/save/PlayerSave.h"
#include "game/ui/menus/Popup.h"
#include "tests/support/GameFixture.h"

namespace {

using game::Vantor;

// Each hub entry: whether it is filled, and whether it holds the scene's own instance.
struct Entry {
  const char* name;
  // Goes through the Vantor accessor and so depends on which world is current when it is called,
  // not when the table is built.
  std::function<engine::Object*()> read;
  // Searches the current world afresh, as a reference to compare the hub's answer with.
  std::function<engine::Object*()> find;
};
template <class T>
Entry Of(const char* name, T* (*read)()) {
  // Nothing is looked up here. Both functions run later, so one static table serves every device
  // and every scene load.
  return {name, [read] { return static_cast<engine::Object*>(read()); },
          [] { return static_cast<engine::Object*>(engine::FindObjectOfType<T>()); }};
}
const std::vector<Entry>& Entries() {
  // Listed in the hub's fill order, because the tests compare the resulting names as vectors,
  // order included.
  static const std::vector<Entry> entries = {
      Of("GameNetwork", &Vantor::gameNetwork),
      Of("GameManager", &Vantor::gameManager),
      Of("CharacterManager", &Vantor::characterManager),
      Of("ItemManager", &Vantor::itemManager),
      Of("ItemCrafterManager", &Vantor::itemCraftManager),
      Of("PlayerManager", &Vantor::playerManager),
      Of("PlayerSave", &Vantor::playerSave),
      Of("Popup", &Vantor::popup),
      Of("SceneManager", &Vantor::sceneManager),
      Of("CharacterHUDCanvas", &Vantor::Hud),
  };
  return entries;
}

// The names of the entries device 0's hub holds.
std::vector<std::string> Filled(support::GameDevices& game) {
  std::vector<std::string> names;
  // The accessors answer for the current world, so the reads have to run inside On for the device
  // meant.
  game.On(0, [&] {
    for (const Entry& e : Entries())
      if (engine::Object* held = e.read()) {
        names.push_back(e.name);
        // Compares addresses, so an entry pointing at another instance fails here although its
        // name is still listed.
        EXPECT_EQ(held, e.find()) << e.name << " holds the scene's own instance";
      }
  });
  return names;
}

// Needs no device: FillOrder reads the static table alone. Reordering the manager list breaks this
// test.
TEST(HubFill, EntriesAreFilledInTheGamesOrder) {
  EXPECT_EQ(game::VantorManager::FillOrder(),
            (std::vector<std::string>{"GameNetwork", "GameManager", "CharacterManager", "ItemManager",
                                      "ItemCrafterManager", "PlayerManager", "PlayerSave", "Popup", "SceneManager",
                                      "CharacterHUDCanvas"}));
}

// Goes from the menu with four filled entries to the level with nine. SceneManager drops out on
// the way, because the level's fill finds none and stores nullptr over the old entry.
TEST(HubFill, TheMenuAndTheLevelEachFillTheirManagersAndTheKeptOnesAgain) {
  support::GameDevices game(1);
  EXPECT_EQ(Filled(game), (std::vector<std::string>{"GameNetwork", "GameManager", "Popup", "SceneManager"}));
  EXPECT_EQ(game.On(0, [] { return Vantor::GameKeyVersion(); }), "first_build");
  // Remembered before the load, so that the checks at the end can tell a surviving object from a
  // new one of the same class.
  game::GameNetwork* network = game.network(0);
  game::GameManager* manager = game.manager(0);

  ASSERT_EQ(game[0].LoadSceneNow("zombieland"), "");
  EXPECT_EQ(Filled(game), (std::vector<std::string>{"GameNetwork", "GameManager", "CharacterManager", "ItemManager",
                                                    "ItemCrafterManager", "PlayerManager", "PlayerSave", "Popup",
                                                    "CharacterHUDCanvas"}));
  EXPECT_EQ(game.network(0), network) << "kept across the load and found again";
  EXPECT_EQ(game.manager(0), manager);
}

// Loads a scene that fills the hub, then one that has no VantorManager, so no refill hides what
// became of the old entries.
TEST(HubFill, ASceneWithoutAVantorManagerKeepsTheOldHubWithItsDestroyedEntriesAbsent) {
  support::GameDevicesOptions o;
  o.count = 1;
  // Both scenes hold a Popup, but only camp has a VantorManager. Its key differs from the default
  // "first_build", which shows that the value came from the scene data and later that the old hub
  // is still there.
  o.extraAssets = {
      {"scenes/camp.json",
       R"({"objects": [{"name": "V", "components": [{"type": "VantorManager", "GameKeyVersion": "camp_2"}]},
                       {"name": "Box", "components": [{"type": "Popup"}]}]})"},
      {"scenes/bare.json", R"({"objects": [{"name": "Ground"}, {"name": "Box", "components": [{"type": "Popup"}]}]})"},
  };
  support::GameDevices game(o);
  ASSERT_EQ(game[0].LoadSceneNow("camp"), "");
  EXPECT_EQ(game.On(0, [] { return Vantor::GameKeyVersion(); }), "camp_2");
  // Held as a Ref, since the popup is destroyed by the next load and the Ref can still be tested
  // afterwards.
  engine::Ref<game::Popup> campPopup = game.On(0, [] { return Vantor::popup(); });
  ASSERT_TRUE(campPopup);

  ASSERT_EQ(game[0].LoadSceneNow("bare"), "");
  ASSERT_FALSE(campPopup) << "destroyed with its scene";
  game.On(0, [&] {
    EXPECT_EQ(Vantor::popup(), nullptr) << "absent, although the new scene has a popup of its own";
    // These two objects survive the load, so the old references to them still hold without a
    // refill.
    EXPECT_NE(Vantor::gameNetwork(), nullptr);
    EXPECT_NE(Vantor::gameManager(), nullptr);
    // The key is a plain string in the hub, not tied to the life of the manager that supplied it.
    EXPECT_EQ(Vantor::GameKeyVersion(), "camp_2");
  });
}

// Only device 1 loads the level. Device 0 stays in the menu, which has no PlayerManager, so a hub
// shared between them would show one on both.
TEST(HubFill, EachDeviceHasItsOwnHub) {
  support::GameDevices game(2);
  ASSERT_EQ(game[1].LoadSceneNow("zombieland"), "");
  EXPECT_NE(game.On(1, [] { return Vantor::playerManager(); }), nullptr);
  EXPECT_EQ(game.On(0, [] { return Vantor::playerManager(); }), nullptr);
  EXPECT_NE(game.network(0), game.network(1));
}

}  // namespace
