// The HUD as a player meets it in zombieland: the bars full at the start, E and Escape opening
// their pages and taking the pointer, the menu's buttons, the line for an item picked up, and the
// HUD gone while the character is dead.
#include <gtest/gtest.h>

#include "engine/gui/GuiRecorder.h"
#include "engine/input/Input.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/MouseLock.h"
#include "game/core/Vantor.h"
#include "game/hud/CharacterHUDCanvas.h"
#include "game/hud/PickupNotice.h"
#include "game/hud/ValueBar.h"
#include "game/players/PlayerManager.h"
#include "tests/support/GameFixture.h"

namespace {

using engine::KeyCode;

// Starts a single-player game in zombieland for each test. The fixture is built anew every time,
// so a death or an open page in one test doesn't reach the next.
class ZombielandHud : public ::testing::Test {
 protected:
  ZombielandHud() {
    game.StartGame(0, "zombieland", game::VantorGameType::Single);
    // An ASSERT can't stand in a constructor, so a timeout here is recorded and the test body
    // still runs.
    EXPECT_TRUE(game.StepUntil([&] { return character() && hud(); }, 600)) << game.Logs();
    game.devices().Step(10);
  }
  // Looked up afresh on each call, and null until there is a manager with a playing character,
  // which is what the constructor polls for.
  game::CharacterSystem* character() {
    return game.On(0, [&] {
      game::PlayerManager* manager = game::Vantor::playerManager();
      return manager ? manager->PlayingCharacter.get() : nullptr;
    });
  }
  game::CharacterHUDCanvas* hud() { return game.On(0, [] { return game::Vantor::Hud(); }); }
  // Press and release get a step each, so the key is up again before the next Tap and a second Tap
  // of the same key is a new press.
  void Tap(KeyCode key) {
    auto& input = engine::InputSystem::Of(game[0]).scripted();
    input.PressKey(key);
    game.devices().Step();
    input.ReleaseKey(key);
    game.devices().Step();
  }
  // Needs a HUD, since hud() is dereferenced unchecked.
  bool Open(const char* page) { return game.On(0, [&] { return hud()->IsPanelOpened(page); }); }
  bool Locked() { return game.On(0, [] { return game::MouseLock::MouseLocked(); }); }

  support::GameDevices game{1};
};

TEST_F(ZombielandHud, ShowsFullBarsAndEveryPageShut) {
  ASSERT_NE(hud(), nullptr);
  for (const char* page : {"Inventory", "Craft", "InGameMenu", "Scoreboard", "InventoryTrade"}) {
    // The page must exist first, so that "not open" below speaks of a real page.
    ASSERT_NE(game.On(0, [&] { return hud()->FindPanel(page); }), nullptr) << page;
    EXPECT_FALSE(Open(page)) << page;
  }
  for (game::ValueBar* bar : {hud()->HPbar.get(), hud()->FoodBar.get(), hud()->WaterBar.get()}) {
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Value, 100);
    EXPECT_EQ(bar->ValueMax, 100);
  }
  EXPECT_TRUE(Locked());
}

TEST_F(ZombielandHud, TheKeysOpenTheirPagesAndTheMenuResumes) {
  Tap(KeyCode::E);
  EXPECT_TRUE(Open("Inventory"));
  EXPECT_FALSE(Locked());
  // The same key closes the page again and gives the pointer back to the game.
  Tap(KeyCode::E);
  EXPECT_FALSE(Open("Inventory"));
  EXPECT_TRUE(Locked());

  Tap(KeyCode::Escape);
  ASSERT_TRUE(Open("InGameMenu"));
  EXPECT_FALSE(Locked()) << "the pointer is free for the menu's buttons";
  engine::GuiRecorder gui(game[0]);
  // The recorder takes a step with the menu open before a button in it is clicked.
  gui.Step();
  ASSERT_TRUE(gui.Click("Resume")) << gui.Dump();
  game.devices().Step(2);
  EXPECT_FALSE(Open("InGameMenu"));
  EXPECT_TRUE(Locked());
}

TEST_F(ZombielandHud, QuitToMenuLeavesTheGame) {
  Tap(KeyCode::Escape);
  engine::GuiRecorder gui(game[0]);
  gui.Step();
  ASSERT_TRUE(gui.Click("Quit to menu")) << gui.Dump();
  // Leaving takes a number of steps, so the menu is polled for rather than expected at once.
  EXPECT_TRUE(game.StepUntil([&] { return game.InMenu(0); }, 600)) << game.Logs();
}

TEST_F(ZombielandHud, AnItemTakenShowsItsLineForAWhile) {
  game::PickupNotice* notice = game.On(0, [&] { return hud()->gameObject().GetComponent<game::PickupNotice>(); });
  ASSERT_NE(notice, nullptr);
  // Empty beforehand, so the text seen later can only come from the item.
  EXPECT_EQ(notice->shown(), "");
  game.On(0, [&] { character()->TargetReciveItem("XB7", -1, 1); });
  game.devices().Step();
  // The line carries the item's name and count, not the id passed in.
  EXPECT_EQ(notice->shown(), "Canned Food x1");
  // The wait has to outlast ShowTime, 2.5 seconds by default.
  game.devices().Step(3 * 60);
  EXPECT_EQ(notice->shown(), "");
}

TEST_F(ZombielandHud, IsHiddenWhileTheCharacterIsDead) {
  // The same root pointer is kept through death and respawn, as the object is switched off and on.
  engine::GameObject* root = game.On(0, [&] { return hud()->Canvas.get(); });
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->activeSelf());
  // Far more than the 100 the health bar starts with.
  game.On(0, [&] { character()->ApplyDamage(500, {0, 0, 1}, "", ""); });
  ASSERT_TRUE(game.StepUntil([&] { return !character()->IsAlive; }, 60));
  // One more step lets the HUD follow the change in IsAlive.
  game.devices().Step();
  EXPECT_FALSE(root->activeSelf());
  game.On(0, [&] { game::Vantor::playerManager()->Respawn(-1); });
  ASSERT_TRUE(game.StepUntil([&] { return character()->IsAlive; }, 120));
  game.devices().Step();
  EXPECT_TRUE(root->activeSelf());
}

}  // namespace
