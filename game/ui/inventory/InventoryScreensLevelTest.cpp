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
#include "engine/gui/canvas/RectTransform.h"
#include "game/ui/inventory/DropShortcut.h"
#include "game/ui/inventory/GUICraft.h"
#include "game/ui/inventory/GUICraftListLoader.h"
#include "game/ui/inventory/LocalCharacter.h"
#include "tests/support/GameFixture.h"

namespace {

// Follows one player from spawning to the bag, the shortcut bar and the craft page, comparing what
// is shown with the game's own data instead of fixed numbers, so the level's starter items and
// recipes can change freely.
TEST(InventoryScreensInTheLevel, TheBagTheBarAndTheCraftListShowThePlayersThings) {
  support::GameDevices game(1);
  game.StartGame(0, "zombieland", game::VantorGameType::Single);
  // Looked up anew on each call, as the character and its inventory do not exist yet when the game
  // starts.
  auto inventory = [&] { return game.On(0, [] { return game::LocalInventory(); }); };
  // Waits for records too, not just for the inventory, because an empty one would make the slot
  // count below meaningless.
  ASSERT_TRUE(game.StepUntil([&] { return inventory() && !inventory()->Items.empty(); }, 600)) << game.Logs();
  game.devices().Step(10);
  const size_t records = inventory()->Items.size();

  // Press and release are separated by steps, so that the game gets to see the button down.
  game.On(0, [&] { engine::InputSystem::Of(game[0]).scripted().PressButton("Inventory"); });
  game.devices().Step(2);
  game.On(0, [&] { engine::InputSystem::Of(game[0]).scripted().ReleaseButton("Inventory"); });
  game.devices().Step(5);
  game.On(0, [&] {
    engine::GameObject* grid = game[0].Find("Canvas/HUD/Root/Inventory/Bag/Grid");
    // An ASSERT inside a lambda leaves only the lambda: the checks after it are skipped, but the
    // test itself goes on.
    ASSERT_NE(grid, nullptr) << "the bag is open";
    EXPECT_EQ(grid->children().size(), records) << "a slot per starter record";
    auto* first = game[0].Find("Canvas/HUD/Root/ShortcutBar/Shortcut0")->GetComponent<game::DropShortcut>();
    EXPECT_EQ(first->record(), inventory()->GetItemByShortCutIndex(0)) << "the first starter on the first button";
    // The comparison above would also hold if both sides were nullptr, so a real record is asked
    // for separately.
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

// The recipes run longer than the craft page shows: the wheel over the list brings the last
// one into view, and a press there chooses it.
TEST(InventoryScreensInTheLevel, TheWheelBringsTheLastRecipeIntoViewToBeChosen) {
  support::GameDevices game(1);
  game.StartGame(0, "zombieland", game::VantorGameType::Single);
  ASSERT_TRUE(game.StepUntil([&] { return game.On(0, [] { return game::LocalInventory() != nullptr; }); }, 600))
      << game.Logs();
  game.On(0, [] { game::Vantor::Hud()->OpenPanelByName("Craft"); });
  game.devices().Step(30);
  auto rect = [&](const char* path) {
    engine::GameObject* o = game[0].Find(path);
    return o ? o->GetComponent<engine::ui::RectTransform>()->screenRect() : engine::Rect{};
  };
  // Fetched on each use, so the position read is the current one after scrolling. It is nullptr
  // while the page is closed or has no rows.
  auto last = [&]() -> game::GUICraft* {
    engine::GameObject* list = game[0].Find("Canvas/HUD/Root/Craft/Recipes/List");
    if (!list) return nullptr;
    std::vector<game::GUICraft*> rows = list->GetComponentsInChildren<game::GUICraft>();
    return rows.empty() ? nullptr : rows.back();
  };
  auto lastRect = [&] { return last()->gameObject().GetComponent<engine::ui::RectTransform>()->screenRect(); };
  const engine::Rect view = rect("Canvas/HUD/Root/Craft/Recipes");
  ASSERT_NE(last(), nullptr) << "the craft page is open with its rows";
  // A precondition: y grows downwards, so the row's lower edge must lie below the view's. If all
  // recipes fitted, the scrolling would prove nothing.
  ASSERT_GT(lastRect().y + lastRect().height, view.y + view.height) << "the last recipe starts out of view";

  engine::ScriptedInput& input = engine::InputSystem::Of(game[0]).scripted();
  const glm::vec2 middle{view.x + view.width / 2, view.y + view.height / 2};
  // The wheel acts on what lies under the pointer, so the pointer goes to the middle of the list
  // first.
  input.MovePointer(middle);
  // One notch per frame; twelve have to be enough to reach the end of the list.
  for (int turn = 0; turn < 12; ++turn) {
    input.Scroll(-1);
    game.devices().Step(1);
  }
  const engine::Rect row = lastRect();
  EXPECT_GE(row.y, view.y);
  // Half a unit of slack allows for rounding in the scrolled position.
  EXPECT_LE(row.y + row.height, view.y + view.height + 0.5f) << "the wheel brought the last recipe into view";

  const glm::vec2 at{row.x + row.width / 2, row.y + row.height / 2};
  // Read before the press, so the expected value cannot be affected by the selection.
  const int index = last()->Index;
  input.MovePointer(at);
  game.devices().Step(1);
  input.PointerDown(0);
  game.devices().Step(1);
  input.PointerUp(0);
  game.devices().Step(2);
  auto* loader = game[0].Find("Canvas/HUD/Root/Craft/Recipes")->GetComponent<game::GUICraftListLoader>();
  EXPECT_EQ(loader->selected(), index) << "the press chose the last recipe";
  const int recipes = game.On(0, [] { return int(game::Vantor::itemCraftManager()->ItemCraftList.size()); });
  // Confirms that the last row in the hierarchy really is the last recipe, which the lookup by
  // rows.back() takes for granted.
  EXPECT_EQ(index, recipes - 1);
}

}  // namespace
