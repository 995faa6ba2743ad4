// The craft list of the "Craft" panel on the screens of tests/support/InventoryScreens.h: a row
// per recipe, the selected one with its ingredient rows, the craft button shown only when the
// local character holds everything, the progress of the running craft, and deselecting.
#include <gtest/gtest.h>

#include "engine/gui/canvas/Image.h"
#include "engine/gui/canvas/RectTransform.h"
#include "engine/gui/canvas/Text.h"
#include "game/items/ItemCrafterManager.h"
#include "game/ui/inventory/GUICraft.h"
#include "game/ui/inventory/GUICraftListLoader.h"
#include "game/ui/inventory/GUICrafting.h"
#include "game/ui/inventory/GUIItemDataNeed.h"
#include "tests/support/InventoryScreens.h"

namespace {

constexpr const char* kList = "Canvas/Craft/List";

// Reads the list back as short strings, so that a test can compare its kinds of row, texts and
// order in one step.
class CraftList : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running on screens that did not load.
    ASSERT_EQ(w_.loadError(), "");
    scope_ = std::make_unique<engine::World::Scope>(w_.world());
    loader_ = w_.world().Find("Canvas/Craft")->GetComponent<game::GUICraftListLoader>();
    crafter_ = w_.world().FindObjectOfType<game::ItemCrafterManager>();
    // Rows get their names in OnUpdate, so frames must pass before they are read.
    w_.Step(2);
  }
  // Fetched anew on each call, since a rebuild replaces the row objects.
  std::vector<engine::GameObject*> Rows() { return w_.world().Find(kList)->children(); }
  std::string RowText(engine::GameObject* row) {
    if (auto* need = row->GetComponent<game::GUIItemDataNeed>())
      return "need " + need->Name->text + " " + need->Num->text;
    auto* craft = row->GetComponent<game::GUICraft>();
    // GUICrafting derives from GUICraft, so one lookup serves both kinds of recipe row and the
    // other tells them apart.
    return (row->GetComponent<game::GUICrafting>() ? "selected " : "recipe ") + craft->Name->text;
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (engine::GameObject* row : Rows()) out.push_back(RowText(row));
    return out;
  }
  float Y(engine::GameObject* row) { return row->GetComponent<engine::ui::RectTransform>()->anchoredPosition.y; }
  void Press(glm::vec2 at) {
    ASSERT_TRUE(w_.gui().ClickAt(at));
    w_.Step(2);
  }
  glm::vec2 RowMiddle(int i) { return w_.Middle(Rows()[size_t(i)]->GetComponent<engine::ui::RectTransform>()->screenRect()); }

  screenstest::ScreenWorld w_;
  // Declared after w_ so that it is destroyed first, while the world it refers to still exists.
  std::unique_ptr<engine::World::Scope> scope_;
  game::GUICraftListLoader* loader_ = nullptr;
  game::ItemCrafterManager* crafter_ = nullptr;
};

TEST_F(CraftList, ListsTheRecipesAndOpensTheSelectedOnesIngredientsBelowIt) {
  EXPECT_EQ(Shown(), (std::vector<std::string>{"recipe Beans", "recipe Water"}));
  // Holds 1 wood and 4 bullets against a need of 3 and 1, so only the bullets read as ready.
  w_.inventory()->SetItemsFromText("XB5,XB2,|1,4,|-1,-1,|-1,-1,");
  Press(RowMiddle(0));
  ASSERT_EQ(Shown(), (std::vector<std::string>{"selected Beans", "need Wood X 3", "need Bullets X 1 Ready", "recipe Water"}));
  struct Place {
    int row;
    float y;
  };
  // The selected row is 60 high and each ingredient 25, which puts the last recipe at 110; its own
  // 40 make the list's 150.
  for (Place p : {Place{0, 0}, Place{1, 60}, Place{2, 85}, Place{3, 110}})
    EXPECT_EQ(Y(Rows()[size_t(p.row)]), p.y) << "row " << p.row << ": below the one before by its height";
  EXPECT_EQ(w_.world().Find(kList)->GetComponent<engine::ui::RectTransform>()->sizeDelta.y, 150);
  auto* need = Rows()[1]->GetComponent<game::GUIItemDataNeed>();
  EXPECT_EQ(need->Num->color, need->NotReady);
  EXPECT_EQ(Rows()[2]->GetComponent<game::GUIItemDataNeed>()->Num->color, need->Ready);
  Press(RowMiddle(0));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"recipe Beans", "recipe Water"})) << "pressed again: closed";
}

TEST_F(CraftList, TheCraftButtonShowsWhenEverythingIsHeldAndTheBarCountsDown) {
  w_.inventory()->SetItemsFromText("XB5,XB2,|1,4,|-1,-1,|-1,-1,");
  // Selects through the loader, leaving the click on a row to the test above.
  loader_->SelectCraft(0, crafter_->ItemCraftList[0]);
  w_.Step(2);
  auto* row = Rows()[0]->GetComponent<game::GUICrafting>();
  EXPECT_FALSE(row->CraftButton->activeSelf()) << "two wood short";
  // Brings the wood from 1 to the 3 needed.
  w_.inventory()->AddItemByItemData(w_.Item(5), 2, -1, -1);
  w_.Step(2);
  // The row is looked up again after each wait rather than trusting a pointer across a possible
  // rebuild.
  row = Rows()[0]->GetComponent<game::GUICrafting>();
  ASSERT_TRUE(row->CraftButton->activeSelf());
  EXPECT_FALSE(row->Process->isActiveAndEnabled());
  Press(w_.Middle(row->CraftButton->GetComponent<engine::ui::RectTransform>()->screenRect()));
  ASSERT_TRUE(crafter_->crafting);
  w_.Step(60);  // a second of four
  row = Rows()[0]->GetComponent<game::GUICrafting>();
  EXPECT_FALSE(row->CraftButton->activeSelf()) << "hidden while crafting";
  EXPECT_TRUE(row->Process->isActiveAndEnabled());
  // One second of four is a quarter; the tolerance takes in the two extra frames stepped by Press.
  EXPECT_NEAR(row->Process->fillAmount, 0.25, 0.03);
  // Those extra frames leave slightly under three seconds, and the text drops the fraction, so it
  // reads 2.
  EXPECT_EQ(row->ProcessText->text, "2 SEC.");
  row->CancelCraft();
  w_.Step(2);
  EXPECT_FALSE(crafter_->crafting);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"recipe Beans", "recipe Water"})) << "cancel closes the row";
  // The same 3 wood and 4 bullets as before the craft: cancelling costs no ingredients.
  EXPECT_EQ(w_.inventory()->GetItemDataText(), "XB5,XB2,|3,4,|-1,-1,|-1,-1,");
}

}  // namespace
