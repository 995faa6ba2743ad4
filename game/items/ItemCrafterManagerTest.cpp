// Crafting: the ingredient test, the timer, cancelling, the ingredients going missing, completion
// (also into a full inventory, whose result is dropped), recipes that take no time,
// and the level's recipes. Inventories start from texts; test catalog: XB2 Bullets, XB3 Beans,
// XB4 Water, XB5 Wood stack; XB0 Axe does not.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemCrafterManager.h"
#include "tests/support/ItemTestWorld.h"

namespace {

using game::CharacterInventory;
using game::ItemCrafter;
using game::ItemCrafterManager;
using game::ItemCrafterPtr;

// An empty item name gives an empty Prefab, which is how a case writes a recipe entry without an
// item.
ItemCrafterPtr Recipe(const std::string& result, int units, float seconds,
                      std::vector<std::pair<std::string, int>> needs) {
  auto r = std::make_shared<ItemCrafter>();
  if (!result.empty()) r->ItemResult = engine::LoadPrefab("templates/test/items/" + result);
  r->NumResult = units;
  r->CraftTime = seconds;
  for (auto& [item, num] : needs)
    r->ItemNeeds.push_back({item.empty() ? engine::Prefab() : engine::LoadPrefab("templates/test/items/" + item), num});
  return r;
}

// Holds a test world with a started manager in it. The scope makes that world the current one for
// static lookups; being declared after items_, it is destroyed first, while its world still
// exists. The manager belongs to its game object, so crafter_ is a plain pointer.
class Crafting : public ::testing::Test {
 protected:
  void SetUp() override {
    scope_ = std::make_unique<engine::World::Scope>(items_.world());
    crafter_ = items_.world().CreateObject("Crafter")->AddComponent<ItemCrafterManager>();
    items_.world().Step(1.f / 60);  // the manager starts, as a level's does before anyone crafts
  }
  // The text lists item IDs, then units, in matching order: "XB5,XB2,|5,4," is 5 wood and 4
  // bullets. A non-empty extra must be a number, the slot limit, and is applied before the text is
  // loaded.
  CharacterInventory* Survivor(const std::string& text, const std::string& extra = "") {
    CharacterInventory* inv = items_.Survivor();
    if (!extra.empty()) {
      inv->Limited = true;
      inv->LimitedSlot = std::stoi(extra);
    }
    inv->SetItemsFromText(text);
    return inv;
  }
  // Rounds to whole frames of 1/60 second, so 2.9 seconds are 174 steps.
  void Frames(float seconds) {
    for (int i = 0; i < int(std::lround(seconds * 60)); ++i) items_.world().Step(1.f / 60);
  }
  itemtest::ItemWorld items_;
  std::unique_ptr<engine::World::Scope> scope_;
  ItemCrafterManager* crafter_ = nullptr;
};

// Each row goes through CheckNeeds and through Craft, which must agree, and the inventory text
// must come out unchanged because starting a craft only tests.
TEST_F(Crafting, TheIngredientTestCountsTheFirstRecordOfEachItem) {
  struct Case {
    const char* what;
    std::string inventory;
    ItemCrafterPtr recipe;
    bool passes;
  };
  // The first two rows sit on either side of the limit: 4 bullets for a need of 4 pass, 3 do not.
  // In the axe row the units add up to 2, but the first record holds 1, so a need of 2 fails. The
  // entry without an item asks for 9 and still passes, as it is skipped before any counting.
  const Case cases[] = {
      {"every ingredient held", "XB5,XB2,|5,4,|-1,-1,|-1,-1,", Recipe("Beans", 1, 2, {{"Wood", 5}, {"Bullets", 4}}), true},
      {"one unit short", "XB5,XB2,|5,3,|-1,-1,|-1,-1,", Recipe("Beans", 1, 2, {{"Wood", 5}, {"Bullets", 4}}), false},
      {"an ingredient not held at all", "XB5,|5,|-1,|-1,", Recipe("Beans", 1, 2, {{"Wood", 1}, {"Water", 1}}), false},
      {"two single units are two records of one", "XB0,XB0,|1,1,|-1,-1,|-1,-1,", Recipe("Beans", 1, 2, {{"Axe", 2}}),
       false},
      {"an entry without an item is skipped", "XB5,|1,|-1,|-1,", Recipe("Beans", 1, 2, {{"", 9}, {"Wood", 1}}), true},
      {"no ingredients always passes", "|||", Recipe("Beans", 1, 2, {}), true},
      {"an item the catalog does not list is never held", "XB5,|9,|-1,|-1,", Recipe("Beans", 1, 2, {{"Stray", 1}}),
       false},
  };
  for (const Case& k : cases) {
    CharacterInventory* inv = Survivor(k.inventory);
    EXPECT_EQ(crafter_->CheckNeeds(k.recipe.get(), inv), k.passes) << k.what;
    crafter_->CraftSelected(k.recipe);
    EXPECT_EQ(crafter_->Craft(inv), k.passes) << k.what;
    EXPECT_EQ(crafter_->crafting, k.passes) << k.what;
    EXPECT_EQ(inv->GetItemDataText(), k.inventory) << k.what << ": starting takes nothing";
    // A refused Craft leaves its recipe selected; this clears it, along with any running craft,
    // before the next row.
    crafter_->CancelCraft();
  }
  EXPECT_FALSE(crafter_->CheckNeeds(nullptr, Survivor("|||")));
  // The recipe has no ingredients, so the missing inventory alone makes this fail.
  EXPECT_FALSE(crafter_->CheckNeeds(Recipe("Beans", 1, 2, {}).get(), nullptr));
}

TEST_F(Crafting, NothingStartsWithoutASelectionOrAnInventory) {
  CharacterInventory* inv = Survivor("XB5,|5,|-1,|-1,");
  EXPECT_FALSE(crafter_->Craft(inv)) << "nothing selected";
  crafter_->CraftSelected(Recipe("Beans", 1, 2, {{"Wood", 1}}));
  EXPECT_FALSE(crafter_->Craft(nullptr));
  EXPECT_FALSE(crafter_->crafting);
}

// A 4 second craft is watched at 1, 3.9 and 4.1 seconds: counting, still running, done. The
// bullets are not in the recipe and must come through untouched.
TEST_F(Crafting, TheTimerCountsDownAndCompletionTakesTheIngredientsAndGivesTheResult) {
  CharacterInventory* inv = Survivor("XB5,XB2,|5,1,|-1,-1,|-1,-1,");
  crafter_->CraftSelected(Recipe("Beans", 2, 4, {{"Wood", 3}}));
  ASSERT_TRUE(crafter_->Craft(inv));
  Frames(1);
  // The tolerance of 0.02 seconds leaves room for one frame, about 0.0167; the 0.005 below is the
  // same 0.02 divided by the craft time of 4.
  EXPECT_NEAR(crafter_->CraftingDuration, 3, 0.02);
  EXPECT_NEAR(crafter_->CraftingDurationNormalize, 0.75, 0.005);
  EXPECT_TRUE(crafter_->crafting);
  EXPECT_EQ(inv->GetItemDataText(), "XB5,XB2,|5,1,|-1,-1,|-1,-1,") << "nothing is taken before the end";
  Frames(2.9f);
  EXPECT_TRUE(crafter_->crafting);
  Frames(0.2f);
  EXPECT_FALSE(crafter_->crafting);
  EXPECT_FALSE(crafter_->ItemSelected);
  EXPECT_EQ(crafter_->CraftingDurationNormalize, 0);
  EXPECT_EQ(inv->GetItemDataText(), "XB5,XB2,XB3,|2,1,2,|-1,-1,-1,|-1,-1,-1,") << "3 of 5 wood taken; beans added";
  EXPECT_TRUE(items_.world().log().Contains("craft complete"));
}

// The second Craft comes at 1.5 seconds and moves the end from 2 to 3.5. At 3 seconds the craft
// therefore still runs with 0.5 left, and another 0.6 completes it. Only 1 of 5 wood is gone, so
// the second call replaced the first craft and did not queue another.
TEST_F(Crafting, ASecondCraftRestartsTheTimer) {
  CharacterInventory* inv = Survivor("XB5,|5,|-1,|-1,");
  crafter_->CraftSelected(Recipe("Beans", 1, 2, {{"Wood", 1}}));
  ASSERT_TRUE(crafter_->Craft(inv));
  Frames(1.5f);
  ASSERT_TRUE(crafter_->Craft(inv));
  Frames(1.5f);
  EXPECT_TRUE(crafter_->crafting);
  EXPECT_NEAR(crafter_->CraftingDuration, 0.5, 0.02);
  Frames(0.6f);
  EXPECT_EQ(inv->GetItemDataText(), "XB5,XB3,|4,1,|-1,-1,|-1,-1,") << "one craft, once";
}

// Only the dropped ingredient is logged, since it fails the test in OnUpdate. Cancelling stops the
// craft directly, and a lost selection or inventory reaches the silent stop at the end of
// OnUpdate.
TEST_F(Crafting, CancellingAndLosingAnIngredientStopAndTakeNothing) {
  struct Case {
    const char* what;
    std::function<void(CharacterInventory&)> meanwhile;
    bool logged;
  };
  // Dropping 3 of 5 wood leaves 2, one short of the 3 the recipe needs.
  const Case cases[] = {
      {"cancelled", [&](CharacterInventory&) { crafter_->CancelCraft(); }, false},
      {"an ingredient dropped", [](CharacterInventory& i) { i.RemoveItem(i.Items[0]->Item.get(), 3); }, true},
      {"the selection lost", [&](CharacterInventory&) { crafter_->ItemSelected.reset(); }, false},
      {"the inventory destroyed", [](CharacterInventory& i) { engine::Destroy(&i.gameObject()); }, false},
  };
  for (const Case& k : cases) {
    CharacterInventory* inv = Survivor("XB5,|5,|-1,|-1,");
    // Becomes empty when the inventory is destroyed, so the last check can tell whether there is
    // still one to look into; inv itself would dangle in that row.
    engine::Ref<CharacterInventory> alive(inv);
    crafter_->CraftSelected(Recipe("Beans", 1, 2, {{"Wood", 3}}));
    ASSERT_TRUE(crafter_->Craft(inv)) << k.what;
    Frames(0.5f);
    // Drops the messages of earlier rows, so a "stop crafting" found below comes from this one.
    items_.world().log().Clear();
    k.meanwhile(*inv);
    Frames(0.1f);
    EXPECT_FALSE(crafter_->crafting) << k.what;
    EXPECT_FALSE(crafter_->ItemSelected) << k.what;
    EXPECT_EQ(crafter_->CraftingDurationNormalize, 0) << k.what;
    EXPECT_EQ(items_.world().log().Contains("stop crafting"), k.logged) << k.what;
    // Longer than the 2 second craft time: a timer that was still running would complete here.
    Frames(3);
    EXPECT_FALSE(items_.world().log().Contains("craft complete")) << k.what;
    if (alive) {
      EXPECT_EQ(alive->GetItemNum(items_.Item(3)), 0) << k.what << ": no beans";
    }
  }
}

// Taking 2 of 5 wood leaves a record of 3, so no slot comes free. A recipe that used all 5 would
// have made room for the beans.
TEST_F(Crafting, AResultThatDoesNotFitIsDroppedAtTheFeet) {
  // Two slots, both taken by what stays after the craft: the beans have no room.
  CharacterInventory* inv = Survivor("XB5,XB2,|5,1,|-1,-1,|-1,-1,", "2");
  crafter_->CraftSelected(Recipe("Beans", 3, 1, {{"Wood", 2}}));
  ASSERT_TRUE(crafter_->Craft(inv));
  Frames(1.2f);
  EXPECT_FALSE(crafter_->crafting);
  EXPECT_EQ(inv->GetItemDataText(), "XB5,XB2,|3,1,|-1,-1,|-1,-1,");
  // Off the network the drop command goes nowhere; ItemsOnline sees the beans land on every peer.
  EXPECT_TRUE(items_.world().log().Contains("Inventory is full: Beans dropped"));
}

// Craft returns true although crafting is already false again: the whole craft happened inside the
// call. The frames that follow show that OnUpdate leaves a finished craft alone and that no
// division by the craft time left a NaN behind.
TEST_F(Crafting, ARecipeWithoutWaitingCompletesAtOnce) {
  for (float seconds : {0.f, -3.f}) {
    CharacterInventory* inv = Survivor("XB5,|5,|-1,|-1,");
    crafter_->CraftSelected(Recipe("Beans", 1, seconds, {{"Wood", 2}}));
    ASSERT_TRUE(crafter_->Craft(inv)) << seconds;
    EXPECT_FALSE(crafter_->crafting) << seconds;
    EXPECT_EQ(inv->GetItemDataText(), "XB5,XB3,|3,1,|-1,-1,|-1,-1,") << seconds;
    Frames(0.1f);
    EXPECT_FALSE(std::isnan(crafter_->CraftingDuration)) << seconds;
    EXPECT_EQ(crafter_->CraftingDurationNormalize, 0) << seconds;
  }
}

// Builds its own world instead of using the fixture, because the recipes under test come with the
// scene. The checks match what CraftComplete relies on: without a catalog result or with fewer
// than 1 unit it would take the ingredients and give nothing.
TEST(CraftingContent, TheLevelsRecipesTurnMaterialsIntoCatalogItems) {
  support::TempFolder data("vantor-craft-level");
  engine::World world(support::QuietWorldOptions(data));
  engine::World::Scope scope(world);
  ASSERT_EQ(world.LoadSceneNow("zombieland"), "");
  ItemCrafterManager* crafter = game::Vantor::itemCraftManager();
  ASSERT_NE(crafter, nullptr);
  ASSERT_GE(crafter->ItemCraftList.size(), 10u);
  std::set<std::string> materials;
  // Collects the ingredient names over all recipes, so each of the four materials below has to be
  // used by at least one of them.
  for (const ItemCrafterPtr& r : crafter->ItemCraftList) {
    ASSERT_TRUE(r && r->Result()) << "every result is in the catalog";
    EXPECT_GE(r->NumResult, 1) << r->Result()->ItemName;
    EXPECT_GT(r->CraftTime, 0) << r->Result()->ItemName;
    EXPECT_FALSE(r->ItemNeeds.empty()) << r->Result()->ItemName;
    for (const game::ItemNeeded& need : r->ItemNeeds) {
      ASSERT_NE(ItemCrafter::ItemOf(need), nullptr) << r->Result()->ItemName << " needs an item the catalog lacks";
      EXPECT_GE(need.Num, 1);
      materials.insert(ItemCrafter::ItemOf(need)->ItemName);
    }
  }
  for (const char* m : {"Wood", "Stone", "Metal", "Cloth"}) EXPECT_TRUE(materials.count(m)) << m;
}

}  // namespace
