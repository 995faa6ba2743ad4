// The HUD canvas: panels from the keys, the pad and the screen buttons, the pointer taken and
// given back only when one of its panels opens or closes, the bars, and a canvas hidden while
// the local character is dead or missing.
#include "game/hud/CharacterHUDCanvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/gui/TouchControls.h"
#include "engine/gui/canvas/RectTransform.h"
#include "engine/gui/canvas/Text.h"
#include "engine/input/Input.h"
#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/MouseLock.h"
#include "game/core/Vantor.h"
#include "game/hud/ValueBar.h"
#include "game/items/SecondInventoryView.h"
#include "game/net/ChatLog.h"
#include "game/players/PlayerManager.h"
#include "tests/support/Devices.h"

namespace hud_test {

// The second-inventory screen, as the HUD sees it.
class TestTradeView : public engine::Component, public game::SecondInventoryView {
 public:
  // lastType starts at a value the tests do not pass, so reading 2 later proves that the type came
  // through.
  int opened = 0, lastType = -1;
  void OpenInventory(game::CharacterInventory*, int type) override {
    ++opened;
    lastType = type;
  }
};
VANTOR_COMPONENT(TestTradeView, engine::Component);

}  // namespace hud_test

namespace {

using engine::KeyCode;

// Builds one bar, 200 units wide. The name is also part of the paths to its own children, so the
// result works only when placed directly under Canvas/HUD/Root. Fill is anchored and pivoted at
// the left, which lets its width stand for the value.
std::string Bar(const std::string& name) {
  return R"({"name": ")" + name + R"(", "components": [
      {"type": "RectTransform", "sizeDelta": [200, 20]},
      {"type": "ValueBar", "Bar": "Canvas/HUD/Root/)" + name + R"(/Fill", "BarBG": "Canvas/HUD/Root/)" + name +
         R"(", "ValueText": "Canvas/HUD/Root/)" + name + R"(/Label"}],
     "children": [
      {"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 1],
         "pivot": [0, 0], "sizeDelta": [200, 0]}, {"type": "Image"}]},
      {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})";
}

std::string Page(const std::string& name) {
  // Pages begin inactive, so a panel found open later was opened by the test's own steps.
  return R"({"name": ")" + name + R"(", "active": false, "components": [{"type": "RectTransform"}, {"type": "PanelInstance"}]})";
}

// The component references are full object paths, so renaming or moving an object here means
// changing each path that names it. Inventory, Inventory2 and Inventario are left unset, so the
// layout switch is idle in these tests.
std::string Scene() {
  return R"({"objects": [
  {"name": "VantorManager", "components": [{"type": "VantorManager"}]},
  {"name": "GameManager", "components": [{"type": "PlayerManager", "AutoRespawn": false}]},
  {"name": "Chat", "components": [{"type": "ChatLog"}]},
  {"name": "Hero", "components": [{"type": "PlayerCharacter"}, {"type": "CharacterLiving"}]},
  {"name": "Trade", "components": [{"type": "TestTradeView"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "HUD", "components": [{"type": "CharacterHUDCanvas",
       "Pages": ["Canvas/HUD/Root/Inventory", "Canvas/HUD/Root/Craft", "Canvas/HUD/Root/InGameMenu",
                 "Canvas/HUD/Root/Scoreboard", "Canvas/HUD/Root/InventoryTrade"],
       "Canvas": "Canvas/HUD/Root", "SecondItemLoader": "Trade",
       "HPbar": "Canvas/HUD/Root/HP", "FoodBar": "Canvas/HUD/Root/Food", "WaterBar": "Canvas/HUD/Root/Water"}],
     "children": [
      {"name": "Root", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
       "children": [)" +
         Bar("HP") + "," + Bar("Food") + "," + Bar("Water") + "," + Page("Inventory") + "," + Page("Craft") + "," +
         Page("InGameMenu") + "," + Page("Scoreboard") + "," + Page("InventoryTrade") + R"(]}]}]}
]})";
}

class Hud : public ::testing::Test {
 protected:
  // Puts the scene file in place before loading it, then takes a scope so that static calls such
  // as Vantor::Hud() reach this world. No network join happens, so the played character is
  // assigned by hand.
  Hud() {
    support::WriteFile(assets_.path() / "scenes/hud.json", Scene());
    support::DevicesOptions o;
    o.assetsFolder = assets_.path();
    devices_ = std::make_unique<support::Devices>(1, o);
    EXPECT_EQ(world().LoadSceneNow("hud"), "");
    scope_ = std::make_unique<engine::World::Scope>(world());
    hud = game::Vantor::Hud();
    hero = world().FindObjectOfType<game::CharacterSystem>();
    living = world().FindObjectOfType<game::CharacterLiving>();
    root = world().Find("Canvas/HUD/Root");
    game::Vantor::playerManager()->PlayingCharacter = hero;
    game::MouseLock::SetMouseLocked(true);
    // The HUD finds the CharacterLiving component in one frame and copies from it in the next, so
    // a single frame would leave the food and water bars unfilled.
    Step(2);
  }
  ~Hud() override { scope_.reset(); }

  engine::World& world() { return (*devices_)[0]; }
  engine::InputSystem& input() { return engine::InputSystem::Of(world()); }
  // The test's own scope is given up while the devices step and taken again afterwards, so code
  // between steps can use the static calls once more.
  void Step(int frames = 1) {
    scope_.reset();
    devices_->Step(frames);
    scope_ = std::make_unique<engine::World::Scope>(world());
  }
  // One press and release of a key, over two frames.
  void Tap(KeyCode key) {
    // The release needs its own frame: without it a second Tap of the same key would not be a new
    // press, and the toggling tests rely on two distinct presses.
    input().scripted().PressKey(key);
    Step();
    input().scripted().ReleaseKey(key);
    Step();
  }
  bool Open(const char* panel) const { return hud->IsPanelOpened(panel); }
  bool Locked() const { return game::MouseLock::MouseLocked(); }
  // Measures the laid-out fill rather than ValueBar's numbers, so it covers the way from character
  // to screen.
  float FillWidth(const char* bar) {
    return world().Find(std::string("Canvas/HUD/Root/") + bar + "/Fill")->GetComponent<engine::ui::RectTransform>()->rect().width;
  }

  // Members are destroyed in reverse order: the devices go before the asset folder they were
  // given, and the scope before the devices.
  support::TempFolder assets_{"vantor-hud-assets"};
  std::unique_ptr<support::Devices> devices_;
  std::unique_ptr<engine::World::Scope> scope_;

 public:
  game::CharacterHUDCanvas* hud = nullptr;
  game::CharacterSystem* hero = nullptr;
  game::CharacterLiving* living = nullptr;
  engine::GameObject* root = nullptr;
};

TEST_F(Hud, StartsWithEveryPanelShutAndTheCanvasShown) {
  ASSERT_NE(hud, nullptr);
  ASSERT_EQ(hud->Pages.size(), 5u);
  for (const char* panel : {"Inventory", "Craft", "InGameMenu", "Scoreboard", "InventoryTrade"})
    EXPECT_FALSE(Open(panel)) << panel;
  EXPECT_EQ(hud->currentPanel.get(), nullptr);
  EXPECT_TRUE(root->activeSelf());
  EXPECT_TRUE(Locked());
}

TEST_F(Hud, EOpensTheInventoryAndASecondPressClosesItAndGivesTheLookBack) {
  Tap(KeyCode::E);
  EXPECT_TRUE(Open("Inventory"));
  EXPECT_FALSE(Locked());
  Tap(KeyCode::E);
  EXPECT_FALSE(Open("Inventory"));
  EXPECT_TRUE(Locked());
}

TEST_F(Hud, EscapeTogglesTheInGameMenuAndKeepsItsLockOverTheDesktopEscape) {
  Tap(KeyCode::Escape);
  EXPECT_TRUE(Open("InGameMenu"));
  EXPECT_FALSE(Locked());
  EXPECT_TRUE(world().log().Contains("暂停"));
  // Pressed without Tap, whose second frame would end the press before HandleDesktopKeys gets to
  // read it.
  input().scripted().PressKey(KeyCode::Escape);
  Step();
  EXPECT_FALSE(Open("InGameMenu"));
  EXPECT_TRUE(Locked());
  // The controller's desktop handling reads the same Escape in this frame: it must not free the
  // pointer the closing menu has just locked.
  game::MouseLock::HandleDesktopKeys();
  EXPECT_TRUE(Locked());
}

TEST_F(Hud, TabTogglesTheScoreboardAndLeavesThePointerAsItWas) {
  // Starting locked shows that the scoreboard does not free the pointer; starting free shows that
  // closing it does not lock the pointer.
  for (bool locked : {true, false}) {
    game::MouseLock::SetMouseLocked(locked);
    Tap(KeyCode::Tab);
    EXPECT_TRUE(Open("Scoreboard"));
    EXPECT_EQ(Locked(), locked);
    Tap(KeyCode::Tab);
    EXPECT_FALSE(Open("Scoreboard"));
    EXPECT_EQ(Locked(), locked);
  }
}

TEST_F(Hud, WithNoPanelOpenThePointerIsNotTakenEveryFrame) {
  // The chat, the respawn screen or the desktop Escape freed it: the HUD leaves it free.
  game::MouseLock::SetMouseLocked(false);
  // No panel opens or closes in these frames, so the open state keeps matching pointerPanelOpen_
  // and the lock is not touched.
  Step(10);
  EXPECT_FALSE(Locked());
}

TEST_F(Hud, APanelClosedByItsOwnButtonGivesThePointerBackOnce) {
  Tap(KeyCode::E);
  ASSERT_FALSE(Locked());
  // Closed between frames, behind the HUD's back: pointerPanelOpen_ is still true, and the next
  // step finds the difference and locks the pointer.
  hud->ClosePanelByName("Inventory");  // the page's close button
  Step();
  EXPECT_TRUE(Locked());
  // Freed again to show that the lock was restored by the change alone. A HUD that locked on every
  // frame without a panel would fail here.
  game::MouseLock::SetMouseLocked(false);
  Step(5);
  EXPECT_FALSE(Locked());
}

TEST_F(Hud, PadAndScreenButtonsOpenThePanelsToo) {
  input().DevicePadAdded(7);
  input().DevicePadButton(7, engine::PadButton::Back, true);
  Step();
  input().DevicePadButton(7, engine::PadButton::Back, false);
  Step();
  EXPECT_TRUE(Open("Inventory"));

  input().ForceTouchControls(true);
  // The touch controls need a frame after being forced on before the test looks them up and asks
  // for a button's rectangle.
  Step();
  auto* touch = world().FindObjectOfType<engine::TouchControls>();
  ASSERT_NE(touch, nullptr);
  const engine::Rect menu = *touch->ButtonRect("Menu");
  // Aims at the middle of the button: a rectangle with x 100 and width 40 would be touched at x
  // 120.
  input().scripted().TouchDown(1, {menu.x + menu.width / 2, menu.y + menu.height / 2});
  Step();
  input().scripted().TouchUp(1);
  Step();
  EXPECT_TRUE(Open("InGameMenu"));
  // Pages exclude one another, so the menu replaces the inventory. One pointer panel follows
  // another, and the pointer stays free throughout.
  EXPECT_FALSE(Open("Inventory"));
  EXPECT_FALSE(Locked());
}

TEST_F(Hud, KeysTypedIntoTheChatLineOpenNothing) {
  // The hero is alive and the canvas shown, so the chat check alone can be what stops these keys.
  world().FindObjectOfType<game::ChatLog>()->ActiveChat = true;
  Tap(KeyCode::E);
  Tap(KeyCode::Tab);
  EXPECT_FALSE(Open("Inventory"));
  EXPECT_FALSE(Open("Scoreboard"));
  EXPECT_TRUE(Locked());
}

TEST_F(Hud, ADeadCharacterHidesTheCanvasUntilItLivesAgain) {
  // Disabling the character makes OnUpdate return before InputController, which is why the key
  // press below opens nothing.
  hero->SetEnable(false);
  Step();
  EXPECT_FALSE(root->activeSelf());
  Tap(KeyCode::E);  // no panel while dead
  EXPECT_FALSE(Open("Inventory"));
  hero->SetEnable(true);
  Step();
  EXPECT_TRUE(root->activeSelf());
}

TEST_F(Hud, WithoutALocalCharacterTheCanvasIsHidden) {
  // The played character is cleared before its object is destroyed, so the HUD meets a plain null
  // and takes the same path as for a dead one.
  game::Vantor::playerManager()->PlayingCharacter = nullptr;
  world().Destroy(&hero->gameObject());
  Step(2);
  EXPECT_FALSE(root->activeSelf());
}

TEST_F(Hud, TheBarsFollowTheCharacter) {
  // HPmax stays at 100, so health fills 25 / 100 * 200 = 50 units. Food reaches the same width
  // from other numbers, 50 / 200 * 200 = 50; against a maximum of 100 it would be 100 units wide,
  // so the test also proves that HungryMax is read.
  hero->HP = 25;
  living->Hungry = 50;
  living->HungryMax = 200;
  living->Water = 0;
  Step(2);
  auto* hp = world().Find("Canvas/HUD/Root/HP")->GetComponent<game::ValueBar>();
  EXPECT_EQ(hp->Value, 25);
  EXPECT_EQ(hp->ValueMax, 100);
  EXPECT_FLOAT_EQ(FillWidth("HP"), 50);  // 25 of 100 over 200
  EXPECT_EQ(world().Find("Canvas/HUD/Root/HP/Label")->GetComponent<engine::ui::Text>()->text, "25");
  EXPECT_FLOAT_EQ(FillWidth("Food"), 50);
  EXPECT_FLOAT_EQ(FillWidth("Water"), 0);
}

TEST_F(Hud, TheTradePanelOpensWithTheSecondInventoryAndClosesOnTheSecondCall) {
  auto* view = world().FindObjectOfType<hud_test::TestTradeView>();
  // A null inventory is enough because the test view ignores it and records only the call and the
  // type.
  hud->OpenSecondInventory(nullptr, 2);
  Step();
  EXPECT_EQ(view->opened, 1);
  EXPECT_EQ(view->lastType, 2);
  EXPECT_TRUE(Open("InventoryTrade"));
  EXPECT_FALSE(Locked());
  hud->OpenSecondInventory(nullptr, 2);
  Step();
  // Still one: the second call took the closing branch and returned before reaching the view.
  EXPECT_EQ(view->opened, 1);
  EXPECT_FALSE(Open("InventoryTrade"));
  EXPECT_TRUE(Locked());
}

}  // namespace
