// The inventory screens as zombieland authors them, with the real player: E opens the bag with
// a slot per starter record, the shortcut bar shows the starter bindings, and the craft page
// lists the level's recipes.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/Vantor.h"
#include "game/hud/CharacterHUDCanvas.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemCrafterManager.h"
#include "game/players/PlayerManager.h"
#include "game/ui/inventory/DropShortcut.h"
#include "game/ui/inventory/LocalCharacter.h"
#include "tests/support/GameFixture.h"

namespace {

TEST(InventoryScreensInTheLevel, TheBagTheBarAndTheCraftListShowThePlayersThings) {
  support::GameDevices game(1);
  game.StartGame(0, "zombieland", game::VantorGameType::Single);
  auto inventory = [&] { return game.On(0, [] { return game::LocalInventory(); }); };
  ASSERT_TRUE(game.StepUntil([&] { return inventory() && !inventory()->Items.empty(); }, 600)) << game.Logs();
  game.devices().Step(10);
  const size_t records = inventory()->Items.size();

  game.On(0, [&] { engine::InputSystem::Of(game[0]).scripted().PressButton("Inventory"); });
  game.devices().Step(2);
  game.On(0, [&] { engine::InputSystem::Of(game[0]).scripted().ReleaseButton("Inventory"); });
  game.devices().Step(5);
  game.On(0, [&] {
    engine::GameObject* grid = game[0].Find("Canvas/HUD/Root/Inventory/Bag/Grid");
    ASSERT_NE(grid, nullptr) << "the bag is open";
    EXPECT_EQ(grid->children().size(), records) << "a slot per starter record";
    auto* first = game[0].Find("Canvas/HUD/Root/ShortcutBar/Shortcut0")->GetComponent<game::DropShortcut>();
    EXPECT_EQ(first->record(), inventory()->GetItemByShortCutIndex(0)) << "the first starter on the first button";
    EXPECT_NE(first->record(), nullptr);

    game::Vantor::Hud()->OpenPanelByName("Craft");
  });
  game.devices().Step(3);
  game.On(0, [&] {
    engine::GameObject* list = game[0].Find("Canvas/HUD/Root/Craft/Recipes/List");
    ASSERT_NE(list, nullptr) << "the craft page is open";
    EXPECT_EQ(list->children().size(), game::Vantor::itemCraftManager()->ItemCraftList.size());
  });
}

}  // namespace
