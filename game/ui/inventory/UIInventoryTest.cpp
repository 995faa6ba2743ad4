// The immediate-mode inventory window through scripted input: where its controls sit at two
// screen sizes, the item rows and their buttons, the recipe list, a recipe's ingredients and
// its craft and cancel buttons. Test catalog: XB2 Bullets, XB3 Beans, XB5 Wood stack; XB6 Helmet
// (a head model) does not.
#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "engine/gui/GuiRecorder.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemCrafterManager.h"
#include "game/ui/inventory/UIInventory.h"
#include "tests/support/ItemTestWorld.h"

namespace {

using game::CharacterInventory;
using game::UIInventory;

// Puts a crafting manager with two recipes and a character with the window into one world, and
// checks the window through the controls that the GUI recorder notes in each step.
class InventoryWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    scope_ = std::make_unique<engine::World::Scope>(items_.world());
    // Made before the window, whose OnStart looks the manager up once and keeps it.
    crafter_ = items_.world().CreateObject("Crafter")->AddComponent<game::ItemCrafterManager>();
    // Each recipe needs the given amount of wood and one bullet, in that order, which is also the
    // order of the rows on the recipe page.
    auto recipe = [](const char* result, float seconds, int wood) {
      auto r = std::make_shared<game::ItemCrafter>();
      r->ItemResult = engine::LoadPrefab(std::string("templates/test/items/") + result);
      r->CraftTime = seconds;
      r->ItemNeeds.push_back({engine::LoadPrefab("templates/test/items/Wood"), wood});
      r->ItemNeeds.push_back({engine::LoadPrefab("templates/test/items/Bullets"), 1});
      return r;
    };
    // Beans take 4 seconds and 3 wood, Water 2 seconds and 7 wood.
    crafter_->ItemCraftList = {recipe("Beans", 4, 3), recipe("Water", 2, 7)};
    inv_ = items_.Survivor();
    window_ = inv_->gameObject().AddComponent<UIInventory>();
    // OnGui draws nothing without the toggle, so it is set before the first steps.
    inv_->Toggle = true;
    gui_.Step(2);
  }
  // Returns the last match, or nullptr. On the recipe page both the tab and the craft button read
  // "Craft", and the craft button wins because it is drawn later.
  const engine::ControlRecord* Control(std::string_view kind, std::string_view text) {
    const engine::ControlRecord* found = nullptr;
    for (const auto& c : gui_.controls())
      if (c.kind == kind && c.text == text) found = &c;
    return found;
  }
  // The control of that kind and text whose rectangle starts at (x, y); clicked when `click`.
  bool At(std::string_view kind, std::string_view text, float x, float y) {
    // Positions may differ by up to half a pixel, while kind and text have to match exactly.
    for (const auto& c : gui_.controls())
      if (c.kind == kind && c.text == text && std::abs(c.rect.x - x) < 0.5f && std::abs(c.rect.y - y) < 0.5f)
        return true;
    return false;
  }
  void ClickTab(const char* tab) {
    for (const auto& c : gui_.controls())
      if (c.kind == "Button" && c.text == tab && c.rect.width == 100 && c.rect.height == 35) {
        ASSERT_TRUE(gui_.ClickAt({c.rect.x + 50, c.rect.y + 17}));
        gui_.Step();
        return;
      }
    FAIL() << "no tab " << tab << "\n" << gui_.Dump();
  }

  itemtest::ItemWorld items_;
  std::unique_ptr<engine::World::Scope> scope_;
  engine::GuiRecorder gui_{items_.world()};
  game::ItemCrafterManager* crafter_ = nullptr;
  CharacterInventory* inv_ = nullptr;
  UIInventory* window_ = nullptr;
};

TEST_F(InventoryWindow, SitsCentredOnTheScreenAtItsRectangles) {
  inv_->SetItemsFromText("XB5,|5,|-1,|-1,");
  struct Case {
    int w, h;
    engine::Rect items, craft, box, use, drop, label;
  };
  // At 1280 × 720 the content's corner is (640 - 225, 360 - 175) = (415, 185), so the label starts
  // at 415 + 20 = 435 and "Use" at 415 + 340 = 755. At 800 × 600 the corner is (175, 125), and
  // both shift with it.
  const Case cases[] = {
      {1280, 720, {405, 135, 100, 35}, {510, 135, 100, 35}, {405, 175, 470, 370}, {755, 185, 50, 30},
       {815, 185, 30, 30}, {435, 185, 200, 30}},
      {800, 600, {165, 75, 100, 35}, {270, 75, 100, 35}, {165, 115, 470, 370}, {515, 125, 50, 30},
       {575, 125, 30, 30}, {195, 125, 200, 30}},
  };
  for (const Case& k : cases) {
    engine::Screen::SetSize(items_.world(), k.w, k.h);
    gui_.Step();
    // Exact comparison is fine here, as halving these sizes gives whole numbers.
    auto same = [](const engine::ControlRecord* c, engine::Rect r) {
      return c && c->rect.x == r.x && c->rect.y == r.y && c->rect.width == r.width && c->rect.height == r.height;
    };
    EXPECT_TRUE(same(Control("Button", "Items"), k.items)) << k.w << "\n" << gui_.Dump();
    EXPECT_TRUE(same(Control("Button", "Craft"), k.craft)) << k.w;
    EXPECT_TRUE(same(Control("Box", ""), k.box)) << k.w;
    EXPECT_TRUE(same(Control("Button", "Use"), k.use)) << k.w;
    EXPECT_TRUE(same(Control("Button", "X"), k.drop)) << k.w;
    // The window draws the count inside a colour tag, but the recorded text is the plain "Wood x
    // 5".
    EXPECT_TRUE(same(Control("Label", "Wood x 5"), k.label)) << k.w;
  }
}

TEST_F(InventoryWindow, IsDrawnOnlyWhileTheInventorysToggleIsSet) {
  inv_->Toggle = false;
  gui_.Step();
  EXPECT_EQ(Control("Button", "Items"), nullptr);
  inv_->Toggle = true;
  gui_.Step();
  EXPECT_NE(Control("Button", "Items"), nullptr);
}

TEST_F(InventoryWindow, ARecordWithoutUnitsLeavesAGapAndTheButtonsUseAndDrop) {
  inv_->SetItemsFromText("XB5,XB3,XB6,|5,2,1,|-1,-1,-1,|-1,-1,-1,");
  // The count is set on the record itself, so that the empty record stays in the list between the
  // other two.
  inv_->Items[1]->Num = 0;
  gui_.Step();
  EXPECT_TRUE(At("Label", "Wood x 5", 435, 185));
  EXPECT_EQ(Control("Label", "Beans x 0"), nullptr);
  // The third row starts at 185 + 2 * 35 = 255.
  EXPECT_TRUE(At("Label", "Helmet x 1", 435, 255)) << "two rows down: the empty record keeps its row";
  ASSERT_TRUE(gui_.ClickAt({755 + 25, 255 + 15})) << "Helmet's Use";
  gui_.Step();
  EXPECT_EQ(inv_->itemStickers[2]->ItemIndex, 6) << "the helmet is on the head";
  ASSERT_TRUE(gui_.ClickAt({815 + 15, 185 + 15})) << "Wood's X";
  gui_.Step();
  // One of the 5 wood is dropped, which leaves 4.
  EXPECT_EQ(inv_->GetItemNum(items_.Item(5)), 4) << "X drops the template's quantity, one unit";
}

TEST_F(InventoryWindow, ARecipeShowsWhatIsShortAndCraftsOnlyWhenEverythingIsThere) {
  // One wood and one bullet against a need of 3 and 1: the wood is 2 short and the bullets
  // suffice.
  inv_->SetItemsFromText("XB5,XB2,|1,1,|-1,-1,|-1,-1,");
  ClickTab("Craft");
  EXPECT_EQ(window_->currentPage(), 1);
  EXPECT_TRUE(At("Label", "Beans", 435, 185));
  EXPECT_TRUE(At("Label", "Water", 435, 220));
  // The row's button starts at x = 755 and is 100 × 30, so this point is its middle.
  ASSERT_TRUE(gui_.ClickAt({755 + 50, 185 + 15})) << "the first recipe's Craft";
  gui_.Step();
  EXPECT_EQ(window_->currentPage(), 2);
  EXPECT_TRUE(At("Label", "Wood  X 3", 435, 185)) << gui_.Dump();
  EXPECT_TRUE(At("Label", "Need 2", 755, 185));
  EXPECT_TRUE(At("Label", "Ready", 755, 220)) << "the bullets are there";
  const engine::ControlRecord* craft = Control("Button", "Craft");
  // The width, 450 - 20 = 430, tells this button from the tab with the same text.
  ASSERT_TRUE(craft && craft->rect.width == 430) << "the wide craft button under the list";
  ASSERT_TRUE(gui_.ClickAt({craft->rect.x + 20, craft->rect.y + 20}));
  gui_.Step();
  EXPECT_FALSE(crafter_->crafting) << "two wood short";

  // Brings the wood from 1 to 3, just what the recipe asks for.
  inv_->AddItemByItemData(items_.Item(5), 2, -1, -1);
  gui_.Step();
  EXPECT_TRUE(At("Label", "Ready", 755, 185));
  // Looked up again after the step, so the click uses the controls of the latest frame.
  craft = Control("Button", "Craft");
  ASSERT_TRUE(gui_.ClickAt({craft->rect.x + 20, craft->rect.y + 20}));
  gui_.Step(75);  // 1.25 s of 4
  EXPECT_TRUE(crafter_->crafting);
  // 4 - 1.25 leaves 2.75 seconds, shown rounded down as 2.
  EXPECT_NE(Control("Label", "Crafting.. 2 s."), nullptr) << gui_.Dump();

  ClickTab("Items");
  EXPECT_EQ(window_->currentPage(), 0);
  ClickTab("Craft");
  // Without a running craft the same tab would lead to the recipe list, page 1.
  EXPECT_EQ(window_->currentPage(), 2) << "the tab opens the running craft";
  const engine::ControlRecord* cancel = Control("Button", "Cancel");
  ASSERT_NE(cancel, nullptr);
  // The button sits 110 from the right and 50 from the bottom of the content: 415 + 450 - 110 =
  // 755 and 185 + 350 - 50 = 485.
  EXPECT_EQ(cancel->rect.x, 415 + 340);
  EXPECT_EQ(cancel->rect.y, 185 + 300);
  ASSERT_TRUE(gui_.Click("Cancel"));
  gui_.Step();
  EXPECT_FALSE(crafter_->crafting);
  // The 3 wood and the bullet are all there after the cancel.
  EXPECT_EQ(inv_->GetItemDataText(), "XB5,XB2,|3,1,|-1,-1,|-1,-1,") << "nothing taken";
}

}  // namespace
