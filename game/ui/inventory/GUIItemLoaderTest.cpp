// The inventory grid, its drag and drop and the shortcut bar, driven by the scripted pointer and
// keys on the screens of tests/support/InventoryScreens.h. Test catalog: XB2 Bullets, XB3 Beans,
// XB4 Water, XB5 Wood stack; XB0 Axe, XB6 Helmet, XB7 Rifle do not.
#include <gtest/gtest.h>

#include "engine/gui/canvas/RectTransform.h"
#include "engine/gui/canvas/Text.h"
#include "game/control/MouseLock.h"
#include "game/ui/inventory/DragIconHanddle.h"
#include "game/ui/inventory/GUIItemCollector.h"
#include "game/ui/inventory/GUIItemLoader.h"
#include "game/ui/inventory/desbugar.h"
#include "tests/support/InventoryScreens.h"

namespace {

using game::CharacterInventory;

constexpr const char* kGrid = "Canvas/Inventory/Grid";
constexpr const char* kStockGrid = "Canvas/Stock/Grid";

// Runs each test against a fresh screen world with the player's inventory at hand. Tests set
// records as text, step the world and then read back the slots or the inventory's text.
class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(w_.loadError(), "");
    scope_ = std::make_unique<engine::World::Scope>(w_.world());
    inv_ = w_.inventory();
    ASSERT_NE(inv_, nullptr);
  }
  // The text has four sections split by "|", with one comma-ended entry per record: item, count, a
  // third value that is -1 throughout these tests, and shortcut button (-1 for none). The steps
  // afterwards let the grid notice the change and rebuild.
  void Show(const std::string& text) {
    inv_->SetItemsFromText(text);
    w_.Step(2);
  }
  int Slots(const char* grid) { return int(w_.world().Find(grid)->children().size()); }
  // Returns nullptr when there is no such slot. A rebuild replaces the slot objects, so look the
  // slot up again after a change and do not keep the pointer.
  game::GUIItemCollector* SlotAt(const char* grid, int k) {
    engine::GameObject* s = w_.Slot(grid, k);
    return s ? s->GetComponent<game::GUIItemCollector>() : nullptr;
  }
  glm::vec2 ButtonMiddle(int i) { return w_.Middle(w_.RectOf("Canvas/Bar/Button" + std::to_string(i))); }
  void Drag(glm::vec2 from, glm::vec2 to) {
    w_.gui().DragPoints(from, to);
    w_.Step(2);
  }

  // Declared before scope_, so it is destroyed after it: the scope must not outlive the world it
  // refers to.
  screenstest::ScreenWorld w_;
  std::unique_ptr<engine::World::Scope> scope_;
  CharacterInventory* inv_ = nullptr;
};

// Checks the number of slots and the content height for full, partly filled and empty grids, then
// the exact position of single slots.
TEST_F(Screens, TheGridFillsRowsOfFiveAndGrowsWithThem) {
  struct Case {
    const char* what;
    std::string text;
    int slots;
    float height;  // of the grid's content
  };
  // A row takes 53 units: a 50-unit slot plus the spacing of 3. Twelve records end in the third
  // row, giving 3 × 53 = 159.
  const Case cases[] = {
      {"twelve records: rows of 5, 5 and 2", "XB0,XB0,XB0,XB0,XB0,XB0,XB0,XB0,XB0,XB0,XB0,XB0,|1,1,1,1,1,1,1,1,1,1,1,1,|" +
       std::string("-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,|-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,"), 12, 3 * 53},
      {"five records: one full row starts the next", "XB0,XB0,XB0,XB0,XB0,|1,1,1,1,1,|-1,-1,-1,-1,-1,|-1,-1,-1,-1,-1,", 5,
       2 * 53},
      {"one record", "XB5,|4,|-1,|-1,", 1, 53},
      {"none", "|||", 0, 0},
  };
  for (const Case& k : cases) {
    Show(k.text);
    EXPECT_EQ(Slots(kGrid), k.slots) << k.what;
    // The height is set as a slot is added, so an empty grid has no new height to compare.
    if (k.slots) {
      EXPECT_EQ(w_.world().Find(kGrid)->GetComponent<engine::ui::RectTransform>()->sizeDelta.y, k.height) << k.what;
    }
  }
  Show("XB0,XB0,XB0,XB0,XB0,XB0,XB0,|1,1,1,1,1,1,1,|-1,-1,-1,-1,-1,-1,-1,|-1,-1,-1,-1,-1,-1,-1,");
  struct Place {
    int k;
    float x, y;
  };
  // Slot 4 is the last of the first row, at 3 + 53 × 4 = 215; slot 5 wraps to column 0 of the
  // second row, at y = 3 + 53 = 56.
  for (Place p : {Place{0, 3, 3}, Place{4, 215, 3}, Place{5, 3, 56}, Place{6, 56, 56}}) {
    auto* rect = w_.Slot(kGrid, p.k)->GetComponent<engine::ui::RectTransform>();
    EXPECT_EQ(rect->anchoredPosition, engine::Vec2(p.x, p.y)) << "slot " << p.k << ": right of and below the corner";
  }
}

TEST_F(Screens, RecordsWithoutUnitsOrIndexGetNoSlotAndAChangeRebuilds) {
  Show("XB5,XB3,XB2,|5,2,4,|-1,-1,-1,|-1,-1,-1,");
  inv_->Items[0]->Num = 0;
  inv_->Items[1]->Index = -1;
  // The fields above are written directly into the records, so the counter has to be moved by hand
  // for the grid to rebuild.
  inv_->CountChange();
  w_.Step(2);
  ASSERT_EQ(Slots(kGrid), 1);
  // Only the third record still has both units and a valid index, so it moves up to slot 0.
  EXPECT_EQ(SlotAt(kGrid, 0)->Item, inv_->Items[2]);
  EXPECT_EQ(SlotAt(kGrid, 0)->Num->text, "4");
  // The 3 added units join the record of 4, so the same slot reads 7.
  inv_->AddItemByItemData(w_.Item(2), 3, -1, -1);
  w_.Step(2);
  EXPECT_EQ(SlotAt(kGrid, 0)->Num->text, "7") << "the counter moved: rebuilt";
}

// The first and third records trade places and take their counts and shortcut numbers along; the
// middle one stays as it was.
TEST_F(Screens, DraggingASlotOntoAnotherOfTheSameInventorySwapsThemWithTheirShortcuts) {
  Show("XB5,XB3,XB2,|5,2,4,|-1,-1,-1,|0,-1,1,");
  Drag(w_.SlotMiddle(kGrid, 0), w_.SlotMiddle(kGrid, 2));
  EXPECT_EQ(inv_->GetItemDataText(), "XB2,XB3,XB5,|4,2,5,|-1,-1,-1,|1,-1,0,");
}

// The box's records are the server's: a swap of two local copies would make or lose units.
TEST_F(Screens, DraggingASlotOntoAnotherInventorysSlotIsRefused) {
  Show("XB5,|5,|-1,|-1,");
  w_.box()->SetItemsFromText("XB0,|1,|-1,|-1,");
  w_.world().Find("Canvas/Stock")->GetComponent<game::GUIIStockItemLoader>()->OpenInventory(w_.box(), "Stock");
  w_.Step(2);
  ASSERT_EQ(Slots(kStockGrid), 1);
  // Tried in both directions, since either inventory can be the source; both texts must come out
  // unchanged each time.
  for (auto [from, to] : {std::pair{kStockGrid, kGrid}, std::pair{kGrid, kStockGrid}}) {
    Drag(w_.SlotMiddle(from, 0), w_.SlotMiddle(to, 0));
    EXPECT_EQ(inv_->GetItemDataText(), "XB5,|5,|-1,|-1,") << from << " onto " << to;
    EXPECT_EQ(w_.box()->GetItemDataText(), "XB0,|1,|-1,|-1,") << from << " onto " << to;
  }
  // Unchanged records alone would also result from a drag that never reached a slot; the log line
  // shows that the swap was attempted and turned down.
  EXPECT_TRUE(w_.world().log().Contains("Swap between two inventories refused"));
}

// The HUD shows a storage box through the second-inventory screen it finds.
TEST_F(Screens, TheSecondInventoryScreenShowsABoxWithStockSlots) {
  w_.box()->SetItemsFromText("XB0,XB5,|1,9,|-1,-1,|-1,-1,");
  // Looked up by the interface, not by the loader's class, so this also checks that the component
  // can be found that way.
  game::SecondInventoryView* view = w_.world().Find("Canvas/Stock")->GetComponent<game::SecondInventoryView>();
  ASSERT_NE(view, nullptr);
  // The number has no effect on the result: this override ignores it and always passes "Stock" as
  // the slot type.
  view->OpenInventory(w_.box(), 1);
  w_.Step(2);
  ASSERT_EQ(Slots(kStockGrid), 2);
  // Compares pointers: the slot refers to the box's own record, not to a copy of it.
  EXPECT_EQ(SlotAt(kStockGrid, 1)->Item, w_.box()->Items[1]);
  EXPECT_EQ(SlotAt(kStockGrid, 1)->Type, "Stock");
  EXPECT_EQ(SlotAt(kStockGrid, 1)->currentInventory, w_.box());
}

TEST_F(Screens, TheShortcutBarBindsByDropAndExchangesBindingsBetweenButtons) {
  struct Case {
    const char* what;
    std::string before;
    bool fromGrid;  // the drag starts at a grid slot (else at button 0)
    int from;       // slot or button
    int onto;       // button
    std::string after;
  };
  // Only the last section of the text changes. In the first case "-1,1" becomes "1,-1": the wood
  // gets button 1 and the beans lose it, so no two records share a button.
  const Case cases[] = {
      {"a slot onto button 1 takes it from the record that had it", "XB5,XB3,|5,2,|-1,-1,|-1,1,", true, 0, 1,
       "XB5,XB3,|5,2,|-1,-1,|1,-1,"},
      {"a slot onto an empty button", "XB5,XB3,|5,2,|-1,-1,|-1,-1,", true, 1, 2, "XB5,XB3,|5,2,|-1,-1,|-1,2,"},
      {"button 0 onto button 2 exchanges the bindings", "XB5,XB3,|5,2,|-1,-1,|0,2,", false, 0, 2,
       "XB5,XB3,|5,2,|-1,-1,|2,0,"},
  };
  for (const Case& k : cases) {
    Show(k.before);
    Drag(k.fromGrid ? w_.SlotMiddle(kGrid, k.from) : ButtonMiddle(k.from), ButtonMiddle(k.onto));
    EXPECT_EQ(inv_->GetItemDataText(), k.after) << k.what;
  }
}

TEST_F(Screens, KeysOneToThreeAndTheButtonsPutTheirRecordInTheHand) {
  // The helmet is bound to button 2 and the rifle to button 0, so list order and button order
  // differ and a mix-up of the two would show.
  Show("XB6,XB7,|1,1,|-1,-1,|2,0,");
  // Keys count from 1 and buttons from 0, so key 3 is button 2.
  w_.gui().PressKey(engine::KeyCode::Alpha3);
  w_.Step();
  EXPECT_EQ(inv_->itemStickers[1]->ItemIndex, 6) << "key 3: the helmet of button 2 on the head";
  ASSERT_TRUE(w_.gui().ClickAt(ButtonMiddle(0)));
  w_.Step();
  EXPECT_EQ(inv_->heldRecord(), inv_->Items[1]) << "button 0: the rifle in the hand";
  EXPECT_EQ(inv_->itemStickers[0]->ItemIndex, 7);
}

TEST_F(Screens, ASlotLetGoOutsideEveryPanelIsDroppedWhole) {
  Show("XB5,XB3,|5,2,|-1,-1,|-1,-1,");
  // The whole stack of 5 leaves the inventory, not a single unit, and the beans become the first
  // record.
  Drag(w_.SlotMiddle(kGrid, 0), {10, 590});
  EXPECT_EQ(inv_->GetItemDataText(), "XB3,|2,|-1,|-1,");
  // Set again because the first drag removed a record.
  Show("XB5,XB3,|5,2,|-1,-1,|-1,-1,");
  Drag(w_.SlotMiddle(kGrid, 0), {100, 400});  // still over the grid's panel
  EXPECT_EQ(inv_->GetItemDataText(), "XB5,XB3,|5,2,|-1,-1,|-1,-1,");
}

TEST_F(Screens, TheDragIconFollowsThePointerAndGoesWhenThePointerLocks) {
  Show("XB5,|5,|-1,|-1,");
  engine::ScriptedInput& input = engine::InputSystem::Of(w_.world()).scripted();
  glm::vec2 from = w_.SlotMiddle(kGrid, 0);
  input.MovePointer(from);
  w_.Step();
  input.PointerDown(0);
  w_.Step();
  // The button stays down through both moves, so the drag is still under way when the icon is
  // examined below.
  input.MovePointer(from + glm::vec2(40, 30));
  w_.Step();
  input.MovePointer(from + glm::vec2(80, 60));
  w_.Step();
  auto icons = w_.world().FindObjectsOfType<game::DragIconHanddle>();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0]->gameObject().name(), "icon");
  EXPECT_EQ(icons[0]->gameObject().parent(), w_.world().Find("Canvas")) << "under the canvas";
  // Later siblings are drawn over earlier ones, so the last child lies on top of the other
  // screens.
  EXPECT_EQ(icons[0]->gameObject().parent()->children().back(), &icons[0]->gameObject()) << "drawn last";
  auto* rect = icons[0]->gameObject().GetComponent<engine::ui::RectTransform>();
  engine::Rect r = rect->screenRect();
  EXPECT_EQ(glm::vec2(r.x + r.width / 2, r.y + r.height / 2), from + glm::vec2(80, 60)) << "centred on the pointer";
  // Locked while the button is still held, so it is the lock and not a release that removes the
  // icon.
  game::MouseLock::SetMouseLocked(true);
  w_.Step(2);
  EXPECT_TRUE(w_.world().FindObjectsOfType<game::DragIconHanddle>().empty());
  // Undoes the lock and the press, so neither is left set when the test ends.
  game::MouseLock::SetMouseLocked(false);
  input.PointerUp(0);
  w_.Step();
}

// The same wait runs twice, once with the slot left alone and once with it destroyed halfway; only
// the first may put the helmet on.
TEST_F(Screens, TheDelayedEquipOfASlotEndsWithTheSlot) {
  struct Case {
    const char* what;
    bool rebuild;  // the grid is rebuilt (the slot destroyed) during the wait
    bool equipped;
  };
  for (const Case& k : {Case{"the slot lives", false, true}, Case{"the slot is destroyed", true, false}}) {
    Show("XB6,XB5,|1,5,|-1,-1,|-1,-1,");
    // The first case leaves the helmet on the head; without this the second would start out
    // equipped and fail.
    inv_->RemoveEquipItemByIndex(6);
    w_.Step(2);  // the grid redrawn after the change
    // Added only after the redraw, as a rebuild would destroy the slot and this component with it.
    w_.Slot(kGrid, 0)->AddComponent<game::desbugar>();
    // Together the two cases bound the delay: the equip must still be pending when the swap is
    // made after these steps, and be done by the end of the 90 that follow.
    w_.Step(60);
    if (k.rebuild) {
      // Swapping the records changes the inventory, so the grid is rebuilt and the waiting slot
      // goes. The helmet itself is still owned, so a missing equip can only come from the lost
      // slot.
      inv_->SwarpCollector(inv_->Items[0].get(), inv_->Items[1].get());  // the helmet's slot goes
      w_.Step(2);
    }
    w_.Step(90);
    EXPECT_EQ(inv_->itemStickers[1]->ItemIndex == 6, k.equipped) << k.what;
  }
}

}  // namespace
