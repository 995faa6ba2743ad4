// The panel switcher: pages by name (the first of a name wins), the page before, closings that
// wait for the animator's "Closing" state, and pages without an animator that go at once.
#include "game/ui/panels/PanelsManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "tests/support/Devices.h"

namespace {

// Opening and closing each take 0.25 s: "Open" false leaves Opened for Closing, true goes back.
const char* const kPageAnimator = R"({
 "parameters": [{"name": "Open", "type": "bool", "default": true}],
 "layers": [{"name": "Base", "defaultState": "Opened",
  "states": [{"name": "Opened", "length": 0.25, "loop": false}, {"name": "Closing", "length": 0.25, "loop": false}],
  "transitions": [
   {"from": "Opened", "to": "Closing", "conditions": [{"parameter": "Open", "mode": "ifNot"}], "duration": 0.25},
   {"from": "Closing", "to": "Opened", "conditions": [{"parameter": "Open", "mode": "if"}], "duration": 0.25}]}]})";

// Home and Play are animated, Plain is not; Duplicate is renamed Play once loaded, and is never
// found by that name.
const char* const kMenu = R"({"objects": [
  {"name": "Pages", "children": [
    {"name": "Home", "components": [{"type": "PanelInstance"}, {"type": "Animator", "Controller": "animators/Page"}]},
    {"name": "Play", "active": false, "components": [{"type": "PanelInstance"}, {"type": "Animator", "Controller": "animators/Page"}]},
    {"name": "Plain", "active": false, "components": [{"type": "PanelInstance"}]},
    {"name": "Duplicate", "active": false, "components": [{"type": "PanelInstance"}]}]},
  {"name": "Menu", "components": [{"type": "PanelsManager",
    "Pages": ["Pages/Home", "Pages/Play", "Pages/Plain", "Pages/Duplicate"]}]}
]})";

// Runs a real one-device world with the menu scene loaded from a temporary asset folder. Pages are
// addressed by their index in the manager's list: 0 Home, 1 Play, 2 Plain, 3 the duplicate. The
// tests act on the manager directly and use Step or Settle to let routines and animators run.
class Panels : public ::testing::Test {
 protected:
  Panels() {
    // Both files must exist before the scene is loaded, since the scene names the animator by its
    // path.
    support::WriteFile(assets_.path() / "animators/Page.json", kPageAnimator);
    support::WriteFile(assets_.path() / "scenes/menu.json", kMenu);
    support::DevicesOptions o;
    o.assetsFolder = assets_.path();
    devices_ = std::make_unique<support::Devices>(1, o);
    const std::string error = world().LoadSceneNow("menu");
    EXPECT_EQ(error, "");
    // Makes this world the current one for the test body, which CloseAllPanelsInTheScene relies
    // on.
    scope_ = std::make_unique<engine::World::Scope>(world());
    manager = world().FindObjectOfType<game::PanelsManager>();
    duplicate = world().Find("Pages")->Find("Duplicate");
    // Renamed only now because the scene lists its pages by path, and two children called Play
    // would share one.
    duplicate->SetName("Play");
    Step(2);
  }
  // The scope refers to a world owned by devices_, so it goes first.
  ~Panels() override { scope_.reset(); }

  engine::World& world() { return (*devices_)[0]; }
  void Step(int frames = 1) {
    // The test's scope is given up while the devices run their frames and taken again afterwards,
    // so a test body always finds its world current.
    scope_.reset();
    devices_->Step(frames);
    scope_ = std::make_unique<engine::World::Scope>(world());
  }
  game::PanelInstance* Page(int i) const { return manager->Pages.at(size_t(i)).get(); }
  // Reads the page object's own flag, so it stays true while a closing plays.
  bool Active(int i) const { return Page(i)->gameObject().activeSelf(); }
  // The indices of the active pages, as "0 2".
  std::string Shown() const {
    std::string shown;
    for (int i = 0; i < int(manager->Pages.size()); ++i)
      if (Active(i)) shown += (shown.empty() ? "" : " ") + std::to_string(i);
    return shown;
  }
  // Frames until the closing animation has surely ended (0.25 s fade, then the state).
  void Settle() { Step(40); }

  // Members are destroyed in reverse order, so the asset folder outlasts the devices that load
  // from it.
  support::TempFolder assets_{"vantor-panels-assets"};
  std::unique_ptr<support::Devices> devices_;
  std::unique_ptr<engine::World::Scope> scope_;

 public:
  game::PanelsManager* manager = nullptr;
  engine::GameObject* duplicate = nullptr;
};

TEST_F(Panels, OpensItsFirstPageWhenMade) {
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->Pages.size(), 4u);
  EXPECT_EQ(manager->currentPanel.get(), Page(0));
  // Gives any closing routine started while the manager opened its first page time to act; Home
  // must survive it.
  Settle();
  EXPECT_EQ(Shown(), "0");
  EXPECT_EQ(Page(0)->AnyAnimator()->GetCurrentStateName(0), "Opened");
}

TEST_F(Panels, ByNameTheFirstPageOfTheNameWinsAndAnUnknownNameDoesNothing) {
  EXPECT_EQ(manager->FindPanel("Play"), Page(1));
  // Each call gets nullptr from FindPanel and returns before touching currentPanel, which is why
  // Home is still current below.
  manager->OpenPanelByName("Nowhere");
  manager->ClosePanelByName("Nowhere");
  manager->OpenPanelByNameNoPreviousSave("Nowhere");
  EXPECT_FALSE(manager->TogglePanelByName("Nowhere"));
  EXPECT_FALSE(manager->IsPanelOpened("Nowhere"));
  Settle();
  EXPECT_EQ(manager->currentPanel.get(), Page(0));
  EXPECT_EQ(Shown(), "0");
  manager->OpenPanelByName("Play");
  Settle();
  EXPECT_EQ(Shown(), "1");
  // The later page of the same name was not opened along with page 1.
  EXPECT_FALSE(duplicate->activeSelf());
}

TEST_F(Panels, ToggleClosesTheCurrentPageAndOpensAnotherRecordingThePageBefore) {
  // Plain is not current, so the toggle opens it and records Home; the second toggle finds it
  // current and closes it.
  EXPECT_TRUE(manager->TogglePanelByName("Plain"));
  EXPECT_EQ(manager->currentPanel.get(), Page(2));
  EXPECT_EQ(Page(2)->PanelBefore.get(), Page(0));
  EXPECT_TRUE(manager->IsPanelOpened("Plain"));
  EXPECT_FALSE(manager->TogglePanelByName("Plain"));
  EXPECT_EQ(manager->currentPanel.get(), nullptr);
  // Without an animator the page goes in the same frame.
  EXPECT_FALSE(manager->IsPanelOpened("Plain"));
  Settle();
  // Home was already closing since the first toggle, so no page is left.
  EXPECT_EQ(Shown(), "");
}

// The last two openings differ only in recording: a normal opening of Plain from Home would have
// changed its PanelBefore from page 1 to page 0.
TEST_F(Panels, OpenWithoutPreviousSaveKeepsThePageBefore) {
  manager->OpenPanelByName("Play");
  manager->OpenPanelByName("Plain");
  EXPECT_EQ(Page(2)->PanelBefore.get(), Page(1));
  manager->OpenPanelByName("Home");
  manager->OpenPanelByNameNoPreviousSave("Plain");
  EXPECT_EQ(Page(2)->PanelBefore.get(), Page(1));
  EXPECT_EQ(manager->currentPanel.get(), Page(2));
}

TEST_F(Panels, GoingBackWalksTheChainOfOpenedPages) {
  manager->OpenPanelByName("Play");
  manager->OpenPanelByName("Plain");
  Settle();
  // Plain leads back to Play, and Play still holds Home from its own opening, because going back
  // records nothing.
  manager->OpenPreviousPanel();
  EXPECT_EQ(manager->currentPanel.get(), Page(1));
  Settle();
  EXPECT_EQ(Shown(), "1");
  manager->OpenPreviousPanel();
  EXPECT_EQ(manager->currentPanel.get(), Page(0));
  Settle();
  EXPECT_EQ(Shown(), "0");
  // Home was the first page: nothing before it.
  manager->OpenPreviousPanel();
  Settle();
  EXPECT_EQ(manager->currentPanel.get(), Page(0));
  EXPECT_EQ(Shown(), "0");
}

TEST_F(Panels, GoingBackWithoutACurrentPageDoesNothing) {
  manager->OpenPanelByName("Play");
  manager->ClosePanelByName("Play");
  // Play still has Home as its PanelBefore, but closing it emptied currentPanel, and the way back
  // starts there.
  manager->OpenPreviousPanel();
  Settle();
  EXPECT_EQ(manager->currentPanel.get(), nullptr);
  EXPECT_EQ(Shown(), "");
}

TEST_F(Panels, AClosingPageStaysShownUntilItsAnimatorReachesClosing) {
  manager->ClosePanelByName("Home");
  // One frame is far less than the 0.25 s fade, so the routine is still waiting.
  Step();
  EXPECT_TRUE(manager->IsPanelOpened("Home"));  // its own flag, while the closing plays
  Settle();
  EXPECT_FALSE(manager->IsPanelOpened("Home"));
}

TEST_F(Panels, APageReopenedBeforeItsClosingEndsStaysOpen) {
  manager->ClosePanelByName("Home");
  // Three frames stop the closing inside its fade, before the routine could see a finished
  // "Closing".
  Step(3);
  manager->OpenPanelByName("Home");
  Settle();
  EXPECT_TRUE(manager->IsPanelOpened("Home"));
  EXPECT_EQ(Page(0)->AnyAnimator()->GetCurrentStateName(0), "Opened");
  // The routine left over from the first closing waits for the next one.
  manager->ClosePanelByName("Home");
  Settle();
  EXPECT_FALSE(manager->IsPanelOpened("Home"));
}

TEST_F(Panels, APageReopenedAfterItClosedPlaysItsOpeningAgain) {
  // Once hidden, Home's animator sleeps with "Open" false. Only the second SetOpen in Show, made
  // after the object is active again, can turn it true, and the last checks depend on that.
  manager->ClosePanelByName("Home");
  Settle();
  ASSERT_FALSE(manager->IsPanelOpened("Home"));
  manager->OpenPanelByName("Home");
  Settle();
  EXPECT_TRUE(manager->IsPanelOpened("Home"));
  EXPECT_TRUE(Page(0)->AnyAnimator()->GetBool("Open"));
  EXPECT_EQ(Page(0)->AnyAnimator()->GetCurrentStateName(0), "Opened");
}

TEST_F(Panels, CloseAllKeepsTheCurrentPageAndDisableAllActsAtOnce) {
  manager->OpenPanelByName("Play");
  Settle();
  manager->CloseAllPanels();
  EXPECT_EQ(manager->currentPanel.get(), Page(1));
  // Play is animated, so it is still active in the frame of the call.
  EXPECT_TRUE(Active(1));
  Settle();
  EXPECT_EQ(Shown(), "");
  manager->OpenPanelByName("Play");
  Settle();
  manager->DisableAllPanels();
  // Checked without a step in between: the objects are off as soon as DisableAllPanels returns.
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(manager->currentPanel.get(), Page(1));
}

TEST_F(Panels, CloseAllInTheSceneReachesEveryManager) {
  // The static call finds the managers through the current world; this scene has one.
  game::PanelsManager::CloseAllPanelsInTheScene();
  Settle();
  EXPECT_EQ(Shown(), "");
}

TEST_F(Panels, ButtonsReachTheSwitcherByMessage) {
  // Goes through the names registered in Describe, with the page name as a std::string argument.
  manager->gameObject().SendMessage("OpenPanelByName", std::string("Plain"));
  EXPECT_EQ(manager->currentPanel.get(), Page(2));
  manager->gameObject().SendMessage("OpenPreviousPanel");
  EXPECT_EQ(manager->currentPanel.get(), Page(0));
  // Home is current again after the way back, so this toggle closes it and leaves no current page.
  manager->gameObject().SendMessage("TogglePanelByName", std::string("Home"));
  EXPECT_EQ(manager->currentPanel.get(), nullptr);
}

}  // namespace
