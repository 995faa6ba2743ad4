// The inventory's rules: adding, removing, counting and the slot limit, each as a table of
// cases starting from a text and checking the answer, the text after and the change counter.
// XB2 Bullets, XB3 Beans, XB4 Water, XB5 Wood stack; XB0 Axe, XB6 Helmet, XB7 Rifle do not.
#include <gtest/gtest.h>

#include <functional>

#include "game/items/CharacterInventory.h"
#include "tests/support/ItemTestWorld.h"

namespace {

using game::CharacterInventory;

struct Case {
  const char* what;
  std::string before;
  // The world is passed in as well, because rows look up their items by catalog index, as
  // w.Item(2) for XB2.
  std::function<bool(CharacterInventory&, itemtest::ItemWorld&)> op;
  bool answer;
  std::string after;
  // The default of 1 also fits refused adds and removals, since a failed call still counts. Rows
  // with 0 are AddItemTest, which changes nothing. Rows with 2 are RemoveItem and
  // RemoveItemByCollectorIndex calls that empty a record and so take it out of the list;
  // RemoveItemByCollector counts 1 even then.
  int changes = 1;  // how much UpdateCount moved
};

// All rows run in one world, so each loads its own before text over whatever the inventory held.
// survivorExtra is a piece of JSON for the survivor's inventory settings, such as a slot limit,
// and applies to every row of the call.
void RunCases(const std::vector<Case>& cases, const std::string& survivorExtra = "") {
  itemtest::ItemWorld items(survivorExtra);
  // Declared after items, so it is destroyed first, while the world it refers to still exists.
  engine::World::Scope scope(items.world());
  for (const Case& k : cases) {
    CharacterInventory* inv = items.Survivor();
    // A failed ASSERT returns from RunCases only, which skips the remaining rows of this call.
    ASSERT_NE(inv, nullptr);
    inv->SetItemsFromText(k.before);
    // The before text must be in the form the inventory itself writes. A row starting from two XB3
    // entries would stop here, because loading merges them and the text read back differs.
    ASSERT_EQ(inv->GetItemDataText(), k.before) << k.what;
    // Taken after loading, so the changes made by SetItemsFromText stay out of the difference.
    int count = inv->UpdateCount;
    EXPECT_EQ(k.op(*inv, items), k.answer) << k.what;
    EXPECT_EQ(inv->GetItemDataText(), k.after) << k.what;
    EXPECT_EQ(inv->UpdateCount - count, k.changes) << k.what;
  }
}

// The arguments after the item are units, tag and shortcut. A merge adds units only: 2 bullets
// plus 5 make 7, and the record keeps tag -1 and shortcut 0. At the top of int a merge still
// answers true but loses the excess: 2147483000 plus 1000 stops at 2147483647, so 353 units
// vanish. Too many single units are refused as a whole, with no partial fill.
TEST(InventoryAdd, StacksMergesAndSingleUnitsGetARecordEach) {
  RunCases({
      {"stackable merges; tag and shortcut of the add are ignored", "XB2,|2,|-1,|0,",
       [](auto& i, auto& w) { return i.AddItemByItemData(w.Item(2), 5, 9, 3); }, true, "XB2,|7,|-1,|0,"},
      {"a new stackable gets one record", "XB2,|2,|-1,|0,",
       [](auto& i, auto& w) { return i.AddItemByItemData(w.Item(3), 4, 8, 1); }, true, "XB2,XB3,|2,4,|-1,8,|0,1,"},
      {"single units get a record each, same tag and shortcut", "|||",
       [](auto& i, auto& w) { return i.AddItemByItemData(w.Item(0), 3, 4, 2); }, true,
       "XB0,XB0,XB0,|1,1,1,|4,4,4,|2,2,2,"},
      {"single units never merge", "XB0,|1,|-1,|-1,",
       [](auto& i, auto& w) { return i.AddItemByItemData(w.Item(0), 1, 5, -1); }, true, "XB0,XB0,|1,1,|-1,5,|-1,-1,"},
      {"no units", "XB2,|2,|-1,|0,", [](auto& i, auto& w) { return i.AddItemByItemData(w.Item(2), 0, -1, -1); },
       false, "XB2,|2,|-1,|0,"},
      {"negative units", "|||", [](auto& i, auto& w) { return i.AddItemByItemData(w.Item(2), -5, -1, -1); }, false,
       "|||"},
      {"no item", "|||", [](auto& i, auto&) { return i.AddItemByItemData(nullptr, 1, -1, -1); }, false, "|||"},
      {"a merge saturates", "XB2,|2147483000,|-1,|0,",
       [](auto& i, auto& w) { return i.AddItemByItemData(w.Item(2), 1000, -1, -1); }, true,
       "XB2,|2147483647,|-1,|0,"},
      {"more single units than any list holds", "|||",
       [](auto& i, auto& w) { return i.AddItemByItemData(w.Item(0), CharacterInventory::kMaxRecords + 1, -1, -1); },
       false, "|||"},
      {"by index merges on the record's index", "XB2,|2,|-1,|0,",
       [](auto& i, auto&) { return i.AddItemByIndex(2, 3, 7); }, true, "XB2,|5,|-1,|0,"},
      {"by index: new records get no shortcut", "|||", [](auto& i, auto&) { return i.AddItemByIndex(4, 2, 7); },
       true, "XB4,|2,|7,|-1,"},
      {"by index outside the catalog", "|||", [](auto& i, auto&) { return i.AddItemByIndex(10, 1, -1); }, false,
       "|||"},
      {"a record's units, tag and shortcut", "|||",
       [](auto& i, auto& w) {
         game::ItemCollector r;
         r.Item = w.Item(3);
         r.Num = 4;
         r.NumTag = 6;
         r.Shortcut = 2;
         return i.AddItemByCollector(&r);
       },
       true, "XB3,|4,|6,|2,"},
      {"a record with no units", "|||",
       [](auto& i, auto& w) {
         game::ItemCollector r;
         r.Item = w.Item(3);
         // Num is left at its default, which has to count as no units.
         return i.AddItemByCollector(&r);
       },
       false, "|||"},
      {"a record's item with other units and shortcut", "|||",
       [](auto& i, auto& w) {
         game::ItemCollector r;
         r.Item = w.Item(5);
         r.Num = 50;
         r.NumTag = 1;
         r.Shortcut = 4;
         // The explicit 2 and -1 take the place of the record's 50 units and shortcut 4, while the
         // tag 1 still comes from the record.
         return i.AddItemByCollector(&r, 2, -1);
       },
       true, "XB5,|2,|1,|-1,"},
      {"an empty record", "|||",
       [](auto& i, auto&) {
         game::ItemCollector r;
         // Asking for 2 units does not help when the record names no item.
         return i.AddItemByCollector(&r, 2);
       },
       false, "|||"},
  });
}

// The limit asks whether a slot is free before the add, not how many records the add will make.
// With one of two slots taken, three axes all go in and leave four records. With both taken, a new
// item is refused, but a stack already present still grows because it needs no new slot.
TEST(InventoryAdd, TheSlotLimitCountsOccupiedRecordsOnce) {
  // Starts with a comma because it continues a list of JSON fields. With two slots, the two-record
  // texts below are full.
  const std::string limited = R"(, "Limited": true, "LimitedSlot": 2)";
  RunCases(
      {
          {"full: more of a stack present merges", "XB2,XB3,|1,1,|-1,-1,|0,1,",
           [](auto& i, auto& w) { return i.AddItemByItemData(w.Item(2), 4, -1, -1); }, true,
           "XB2,XB3,|5,1,|-1,-1,|0,1,"},
          {"full: a new item fails", "XB2,XB3,|1,1,|-1,-1,|0,1,",
           [](auto& i, auto& w) { return i.AddItemByItemData(w.Item(4), 1, -1, -1); }, false,
           "XB2,XB3,|1,1,|-1,-1,|0,1,"},
          {"full: three new single units fail", "XB2,XB3,|1,1,|-1,-1,|0,1,",
           [](auto& i, auto& w) { return i.AddItemByItemData(w.Item(0), 3, -1, -1); }, false,
           "XB2,XB3,|1,1,|-1,-1,|0,1,"},
          {"one free: three single units all go in", "XB2,|1,|-1,|0,",
           [](auto& i, auto& w) { return i.AddItemByItemData(w.Item(0), 3, -1, -1); }, true,
           "XB2,XB0,XB0,XB0,|1,1,1,1,|-1,-1,-1,-1,|0,-1,-1,-1,"},
          {"full: the no-limit add still adds", "XB2,XB3,|1,1,|-1,-1,|0,1,",
           [](auto& i, auto& w) { return i.AddItemByItemDataNoLimit(w.Item(4), 1, -1, -1); }, true,
           "XB2,XB3,XB4,|1,1,1,|-1,-1,-1,|0,1,-1,"},
          {"full: the test refuses a new item and counts nothing", "XB2,XB3,|1,1,|-1,-1,|0,1,",
           [](auto& i, auto& w) { return i.AddItemTest(w.Item(4), 1); }, false, "XB2,XB3,|1,1,|-1,-1,|0,1,", 0},
          {"full: the test accepts more of a stack", "XB2,XB3,|1,1,|-1,-1,|0,1,",
           [](auto& i, auto& w) { return i.AddItemTest(w.Item(3), 9); }, true, "XB2,XB3,|1,1,|-1,-1,|0,1,", 0},
          {"one free: the test accepts", "XB2,|1,|-1,|0,",
           [](auto& i, auto& w) { return i.AddItemTest(w.Item(0), 1); }, true, "XB2,|1,|-1,|0,", 0},
          {"the test refuses no units", "|||", [](auto& i, auto& w) { return i.AddItemTest(w.Item(0), 0); }, false,
           "|||", 0},
      },
      limited);
}

// A removal touches one record and answers true even when that record holds less than was asked.
// Removing 10 from 4 beans drops the record and ignores the other 6; removing 3 axes from three
// single records takes only one. A caller that needs the full amount gone cannot rely on the
// answer alone. The shortcuts of the records that remain are not renumbered.
TEST(InventoryRemove, TakesFromOneRecordOnly) {
  RunCases({
      {"part of a stack", "XB2,|10,|-1,|0,", [](auto& i, auto& w) { return i.RemoveItem(w.Item(2), 4); }, true,
       "XB2,|6,|-1,|0,"},
      {"more than the record holds empties it", "XB3,XB2,|4,1,|-1,-1,|0,1,",
       [](auto& i, auto& w) { return i.RemoveItem(w.Item(3), 10); }, true, "XB2,|1,|-1,|1,", 2},  // and unequipped
      {"three single units lose one record", "XB0,XB0,XB0,|1,1,1,|-1,-1,-1,|-1,-1,-1,",
       [](auto& i, auto& w) { return i.RemoveItem(w.Item(0), 3); }, true, "XB0,XB0,|1,1,|-1,-1,|-1,-1,", 2},
      {"no units", "XB2,|10,|-1,|0,", [](auto& i, auto& w) { return i.RemoveItem(w.Item(2), 0); }, false,
       "XB2,|10,|-1,|0,"},
      {"an item not held", "XB2,|10,|-1,|0,", [](auto& i, auto& w) { return i.RemoveItem(w.Item(3), 1); }, false,
       "XB2,|10,|-1,|0,"},
      {"no item", "XB2,|10,|-1,|0,", [](auto& i, auto&) { return i.RemoveItem(nullptr, 1); }, false,
       "XB2,|10,|-1,|0,"},
      {"by index", "XB2,XB3,|10,2,|-1,-1,|0,1,", [](auto& i, auto&) { return i.RemoveItemByIndex(3, 1); }, true,
       "XB2,XB3,|10,1,|-1,-1,|0,1,"},
      {"by an index outside the catalog", "XB2,|10,|-1,|0,", [](auto& i, auto&) { return i.RemoveItemByIndex(-1, 1); },
       false, "XB2,|10,|-1,|0,"},
      {"by list position", "XB2,XB3,|10,2,|-1,-1,|0,1,",
       [](auto& i, auto&) { return i.RemoveItemByCollectorIndex(1, 5); }, true, "XB2,|10,|-1,|0,", 2},
      {"by a position past the end", "XB2,|10,|-1,|0,",
       [](auto& i, auto&) { return i.RemoveItemByCollectorIndex(1, 1); }, false, "XB2,|10,|-1,|0,"},
      {"by a negative position", "XB2,|10,|-1,|0,",
       [](auto& i, auto&) { return i.RemoveItemByCollectorIndex(-1, 1); }, false, "XB2,|10,|-1,|0,"},
      {"that very record", "XB0,XB0,|1,1,|1,2,|-1,-1,",
       [](auto& i, auto&) { return i.RemoveItemByCollector(i.Items[1].get(), 1); }, true, "XB0,|1,|1,|-1,"},
      {"a record of another list", "XB0,|1,|1,|-1,",
       [](auto& i, auto& w) {
         // Same item and same count as the held axe, yet refused: the record is matched by
         // identity, not by its contents.
         game::ItemCollector other;
         other.Item = w.Item(0);
         other.Num = 1;
         return i.RemoveItemByCollector(&other, 1);
       },
       false, "XB0,|1,|1,|-1,"},
  });
}

TEST(InventoryRemove, AnEmptiedRecordIsLoggedAndLeftAlone) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  auto* inv = items.Survivor();
  inv->SetItemsFromText("XB5,|3,|-1,|-1,");
  // Written directly into the record, because a removal through the inventory would have taken the
  // emptied record out of the list. RemoveItem then finds the item but has nothing to take.
  inv->Items[0]->Num = 0;
  EXPECT_FALSE(inv->RemoveItem(items.Item(5), 1));
  EXPECT_TRUE(items.world().log().Contains("Wood Is no more"));
}

// GetItemNum reports the first matching record, so three axes in three records count as 1 and a
// check for 2 fails. CheckItem also refuses zero or negative amounts, even with 40 bullets held.
TEST(InventoryCount, CountsTheFirstRecordNotATotal) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  auto* inv = items.Survivor();
  inv->SetItemsFromText("XB0,XB0,XB0,XB2,|1,1,1,40,|-1,-1,-1,-1,|-1,-1,-1,-1,");
  int count = inv->UpdateCount;
  // item is a catalog index and num the amount asked for; held and check are the expected results,
  // the same for the lookups by item and by index.
  struct Count {
    int item, num;
    int held;
    bool check;
  } cases[] = {{0, 1, 1, true}, {0, 2, 1, false}, {2, 40, 40, true}, {2, 41, 40, false},
               {2, 0, 40, false}, {3, 1, 0, false}, {2, -1, 40, false}};
  for (const Count& k : cases) {
    EXPECT_EQ(inv->GetItemNum(items.Item(k.item)), k.held) << k.item;
    EXPECT_EQ(inv->GetItemNumByIndex(k.item), k.held) << k.item;
    EXPECT_EQ(inv->CheckItem(items.Item(k.item), k.num), k.check) << k.item << " x" << k.num;
    EXPECT_EQ(inv->CheckItemByIndex(k.item, k.num), k.check) << k.item << " x" << k.num;
  }
  EXPECT_EQ(inv->GetItemNum(nullptr), 0);
  EXPECT_EQ(inv->GetItemNumByIndex(99), 0);
  EXPECT_EQ(inv->UpdateCount, count) << "counting is no change";
}

TEST(InventoryWithoutCatalog, EveryOperationFailsAndStillCounts) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  auto* inv = items.Survivor();
  inv->SetItemsFromText("XB2,|4,|-1,|0,");
  // Fetched while the catalog is still set, so the calls below get a real item and fail for want
  // of the catalog alone.
  game::ItemData* bullets = items.Item(2);
  game::HubSystem::Of(items.world()).itemManager = nullptr;
  int count = inv->UpdateCount;
  EXPECT_FALSE(inv->AddItemByItemData(bullets, 1, -1, -1));
  EXPECT_FALSE(inv->AddItemByIndex(2, 1, -1));
  EXPECT_FALSE(inv->RemoveItem(bullets, 1));
  EXPECT_FALSE(inv->RemoveItemByCollectorIndex(0, 1));
  EXPECT_FALSE(inv->AddItemTest(bullets, 1));
  EXPECT_FALSE(inv->CheckItem(bullets, 1));
  EXPECT_EQ(inv->GetItemNum(bullets), 0);
  // Two adds and two removals make the four; AddItemTest, CheckItem and GetItemNum leave the
  // counter as it was.
  EXPECT_EQ(inv->UpdateCount - count, 4);
  EXPECT_EQ(inv->Items.size(), 1u);
}

TEST(InventoryRecords, StayValidForWhoeverHoldsThemWhenTheListIsRebuilt) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  auto* inv = items.Survivor();
  inv->SetItemsFromText("XB2,XB7,|5,1,|-1,30,|0,-1,");
  // A second owner of the record, which keeps it alive once the list lets go of it.
  game::ItemCollectorPtr held = inv->Items[1];
  inv->collectorAttachedTemp = held;
  inv->SetItemsFromText("XB3,|1,|-1,|0,");  // a save loaded over it
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->NumTag, 30) << "the screen's record is still readable";
  EXPECT_EQ(held->Num, 0) << "and emptied by the rebuild";
  // 0 is also the position of the first record, so this result alone cannot tell a missing record
  // from the one at the front.
  EXPECT_EQ(inv->GetCollectorFPSindex(), 0) << "not in the list any more";
}

TEST(InventoryRecords, RenumberEveryFrame) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  auto* inv = items.Survivor();
  inv->SetItemsFromText("XB2,XB3,XB4,|1,1,1,|-1,-1,-1,|-1,-1,-1,");
  inv->RemoveItemByCollectorIndex(0, 1);
  // The numbers are brought up to date by the frame, so they are checked only after a step. The
  // two records left started at positions 1 and 2 and must now read 0 and 1.
  items.world().Step(1.f / 60);
  EXPECT_EQ(inv->Items[0]->InventoryIndex, 0);
  EXPECT_EQ(inv->Items[1]->InventoryIndex, 1);
}

TEST(InventoryStarterItems, ReplaceTheListWithShortcutsInOrderAndEquipTheFirst) {
  // The entry with a null item is skipped in spite of its 3 units, and the rifle without a Num
  // comes as one. Shortcuts count the items actually put in: the rifle gets 0 and the bullets 1,
  // although they stand second and third here. The wood loaded below must be gone afterwards.
  itemtest::ItemWorld items(R"(, "StarterItems": [{"item": null, "Num": 3}, {"item": "templates/test/items/Rifle"},
                               {"item": "templates/test/items/Bullets", "Num": 20}])");
  engine::World::Scope scope(items.world());
  auto* inv = items.Survivor();
  inv->SetItemsFromText("XB5,|9,|-1,|4,");
  inv->SetupStarterItem();
  EXPECT_EQ(inv->GetItemDataText(), "XB7,XB2,|1,20,|-1,-1,|0,1,");
  // Stops the test before the next line would go through a null sticker.
  ASSERT_NE(inv->itemStickers[1].get(), nullptr);
  EXPECT_EQ(inv->itemStickers[1]->ItemIndex, 7) << "the rifle on the primary weapon sticker";
  EXPECT_EQ(inv->collectorAttachedTemp, inv->Items[0]) << "and in the hand";
  EXPECT_EQ(inv->GenStickerTextData(), "-1,7,-1,-1,");
}

}  // namespace
