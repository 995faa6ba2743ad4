// The held first-person item and its inventory record: a weapon's loaded rounds live in its
// record's NumTag, and the binding follows the record's unit when records are swapped,
// overwritten or moved to another inventory, so the rounds never land in another unit's record.
// Catalog of the test world: XB2 Bullets, XB3 Beans (stack); XB7 Rifle (single, body model and
// a held copy carrying a TestHeldGun).
#include <gtest/gtest.h>

#include <functional>

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/FPSController.h"
#include "game/control/ItemInHand.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "tests/support/ItemTestWorld.h"

namespace {

using game::CharacterInventory;
using game::ItemCollectorPtr;
using game::ItemSticker;

// Behaves as a first-person weapon does towards its record: takes the record's rounds when it is
// bound, fires one round a trigger, and writes its rounds back every frame while bound.
class TestHeldGun : public engine::Component, public game::ItemInHand {
 public:
  int Ammo = 30;
  ItemCollectorPtr slot;
  int bindings = 0;

  void SetCollectorSlot(ItemCollectorPtr s) override {
    ++bindings;
    slot = s;
    if (s && s->NumTag != -1) Ammo = s->NumTag;
  }
  void Trigger(bool fire) override { Ammo -= fire ? 1 : 0; }
  void Trigger2(bool) override {}
  void Reload() override { Ammo = 30; }
  void OnUpdate() override {
    if (slot) slot->NumTag = Ammo;
  }
  static void Describe(engine::ClassBuilder<TestHeldGun>& c) { c.Field("Ammo", &TestHeldGun::Ammo); }
};
VANTOR_COMPONENT(TestHeldGun, engine::Component);

constexpr const char* kGun = R"({"type": "TestHeldGun"})";

std::string HandChild(CharacterInventory* inv) {
  ItemSticker* hand = inv->FPSItemView.get();
  return hand && hand->gameObject().childCount() ? hand->gameObject().GetChild(0)->name() : "";
}

TestHeldGun* Gun(CharacterInventory* inv) {
  return inv->FPSEquipment ? inv->FPSEquipment->GetComponent<TestHeldGun>() : nullptr;
}

void Frames(itemtest::ItemWorld& items, int n) {
  for (int i = 0; i < n; ++i) items.world().Step(1.f / 60);
}

TEST(HeldItem, KeepsItsLoadedRoundsInItsRecord) {
  itemtest::ItemWorld items("", kGun);
  engine::World::Scope scope(items.world());
  CharacterInventory* inv = items.Survivor();
  inv->SetItemsFromText("XB7,XB7,XB6,|1,1,1,|7,-1,-1,|0,1,2,");
  ItemCollectorPtr loaded = inv->Items[0];
  inv->EquipItemByCollector(loaded);
  TestHeldGun* gun = Gun(inv);
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->slot, loaded);
  EXPECT_EQ(inv->heldRecord(), loaded);
  EXPECT_EQ(gun->Ammo, 7) << "the record's rounds are loaded";
  gun->Trigger(true);
  gun->Trigger(true);
  Frames(items, 1);
  EXPECT_EQ(loaded->NumTag, 5);

  // Put away (the helmet goes on the head and has no first-person object), then held again:
  // the rounds come back.
  inv->EquipItemByCollector(inv->Items[2]);
  EXPECT_EQ(gun->slot, nullptr) << "a held item on its way out writes nothing";
  Frames(items, 2);
  EXPECT_EQ(HandChild(inv), "Hands");
  inv->EquipItemByCollector(loaded);
  EXPECT_EQ(Gun(inv)->Ammo, 5);

  // A rifle whose record has no tag keeps its own rounds and writes them in.
  inv->EquipItemByCollector(inv->Items[1]);
  Frames(items, 1);
  EXPECT_EQ(Gun(inv)->Ammo, 30);
  EXPECT_EQ(inv->GetItemDataText(), "XB7,XB7,XB6,|1,1,1,|5,30,-1,|0,1,2,");
  EXPECT_EQ(inv->GetCollectorFPSindex(), 1);
}

// The rifle of the first record is held with 4 rounds left (7 when equipped). Each case moves
// records; after a few frames the texts show where the rounds went and whether it is still held.
TEST(HeldItem, FollowsItsUnitWhenRecordsMoveAndNeverWritesIntoAnotherUnit) {
  struct Case {
    const char* what;
    std::string mine, box;
    std::function<void(CharacterInventory& mine, CharacterInventory& box)> move;
    std::string mineAfter, boxAfter;
    int heldAt;  // list position of the held record afterwards, -1: put away
  } cases[] = {
      {"reordered with beans", "XB7,XB3,|1,5,|7,-1,|0,1,", "|||",
       [](auto& m, auto&) { m.SwarpCollector(m.Items[0].get(), m.Items[1].get()); }, "XB3,XB7,|5,1,|-1,4,|1,0,",
       "|||", 1},
      {"reordered with another rifle", "XB7,XB7,|1,1,|7,30,|0,1,", "|||",
       [](auto& m, auto&) { m.SwarpCollector(m.Items[1].get(), m.Items[0].get()); }, "XB7,XB7,|1,1,|30,4,|1,0,",
       "|||", 1},
      {"swapped into a box, from the player's side", "XB7,XB3,|1,5,|7,-1,|0,1,", "XB2,|9,|-1,|-1,",
       [](auto& m, auto& b) { m.SwarpCollector(m.Items[0].get(), b.Items[0].get()); }, "XB2,XB3,|9,5,|-1,-1,|-1,1,",
       "XB7,|1,|4,|0,", -1},
      {"swapped into a box, from the box's side", "XB7,XB3,|1,5,|7,-1,|0,1,", "XB2,|9,|-1,|-1,",
       [](auto& m, auto& b) { b.SwarpCollector(b.Items[0].get(), m.Items[0].get()); }, "XB2,XB3,|9,5,|-1,-1,|-1,1,",
       "XB7,|1,|4,|0,", -1},
      {"swapped with the box's own rifle", "XB7,|1,|7,|0,", "XB7,|1,|30,|-1,",
       [](auto& m, auto& b) { m.SwarpCollector(m.Items[0].get(), b.Items[0].get()); }, "XB7,|1,|30,|-1,",
       "XB7,|1,|4,|0,", -1},
      {"copied over", "XB7,XB3,|1,5,|7,-1,|0,1,", "|||",
       [](auto& m, auto&) { m.CopyCollector(m.Items[0].get(), m.Items[1].get()); }, "XB3,XB3,|5,5,|-1,-1,|1,1,",
       "|||", -1},
      {"changed behind the inventory's back", "XB7,|1,|7,|0,", "|||",
       [](auto& m, auto&) {
         game::ItemCollector& r = *m.Items[0];  // as a screen writing into a record would
         r.Item = game::Vantor::itemManager()->GetItem(3);
         r.Index = 3;
         r.Num = 2;
         r.NumTag = -1;
       },
       "XB3,|2,|-1,|0,", "|||", -1},
  };
  itemtest::ItemWorld items("", kGun);
  engine::World::Scope scope(items.world());
  for (const Case& k : cases) {
    CharacterInventory* mine = items.Survivor();
    CharacterInventory* box = items.Survivor(engine::Vec3(5, 0, 0));
    mine->SetItemsFromText(k.mine);
    box->SetItemsFromText(k.box);
    mine->EquipItemByCollector(mine->Items[0]);
    TestHeldGun* gun = Gun(mine);
    ASSERT_NE(gun, nullptr) << k.what;
    gun->Ammo = 4;
    Frames(items, 1);
    k.move(*mine, *box);
    // Through the inventory it is unbound at once; a change behind its back, before the held
    // item's next update (the texts below show it never wrote).
    if (k.heldAt < 0 && k.what != std::string("changed behind the inventory's back")) {
      EXPECT_EQ(gun->slot, nullptr) << k.what;
    }
    Frames(items, 3);
    EXPECT_EQ(mine->GetItemDataText(), k.mineAfter) << k.what;
    EXPECT_EQ(box->GetItemDataText(), k.boxAfter) << k.what;
    if (k.heldAt >= 0) {
      EXPECT_EQ(Gun(mine), gun) << k.what << ": still in the hand";
      EXPECT_EQ(gun->slot, mine->Items[size_t(k.heldAt)]) << k.what;
      EXPECT_EQ(mine->collectorAttachedTemp, mine->Items[size_t(k.heldAt)]) << k.what;
      EXPECT_EQ(mine->GetCollectorFPSindex(), k.heldAt) << k.what;
    } else {
      EXPECT_EQ(HandChild(mine), "Hands") << k.what << ": put away, bare hands";
      EXPECT_EQ(mine->heldRecord(), nullptr) << k.what;
      EXPECT_EQ(mine->GenStickerTextData(), "-1,-1,-1,-1,") << k.what << ": the body model went too";
    }
  }
}

TEST(HeldItem, AnItemWithoutABodyModelLeavesTheHandWithItsLastUnit) {
  itemtest::ItemWorld items("", kGun);
  engine::World::Scope scope(items.world());
  // A body with a head and the hand only (found by its kind): the rifle has nowhere on the body.
  auto* root = engine::CreateObject("Body");
  for (auto kind : {game::EquipType::Head, game::EquipType::FPSItemView}) {
    auto* point = engine::CreateObject("Point");
    point->SetParent(root);
    point->AddComponent<ItemSticker>()->equipType = kind;
  }
  auto* inv = root->AddComponent<CharacterInventory>();
  ASSERT_NE(inv->FPSItemView, nullptr);
  EXPECT_EQ(inv->FPSItemView->equipType, game::EquipType::FPSItemView);
  inv->DefaultHand = engine::LoadPrefab("templates/test/models/Hands");
  inv->SetItemsFromText("XB7,XB2,|1,5,|-1,-1,|0,1,");
  inv->EquipItemByCollector(inv->Items[0]);
  Frames(items, 1);
  EXPECT_EQ(HandChild(inv), "RifleHeld");
  EXPECT_EQ(inv->GenStickerTextData(), "-1,-1,");
  inv->DropItemByCollector(inv->Items[0].get(), 1);
  Frames(items, 2);
  EXPECT_EQ(HandChild(inv), "Hands") << "the dropped rifle is not held on";
}

// The controls reach the held item through the character: whatever the hand holds that
// implements ItemInHand gets the buttons; bare hands without it get nothing.
TEST(HeldItem, TheControllersButtonsReachWhatTheHandHolds) {
  itemtest::ItemWorld items("", kGun);
  support::WriteFile(items.assets() / "templates/test/Fighter.json", R"({"name": "Fighter", "components": [
      {"type": "CharacterSystem"}, {"type": "CharacterInventory", "DefaultHand": "templates/test/models/Hands"},
      {"type": "FPSController"}],
      "children": [{"name": "Grip", "components": [{"type": "ItemSticker", "equipType": 1}]},
                   {"name": "Hand", "components": [{"type": "ItemSticker", "equipType": 6}]}]})");
  engine::World::Scope scope(items.world());
  engine::GameObject* fighter = engine::Instantiate(engine::LoadPrefab("templates/test/Fighter"));
  ASSERT_NE(fighter, nullptr);
  auto* inv = fighter->GetComponent<CharacterInventory>();
  auto* character = fighter->GetComponent<game::CharacterSystem>();
  auto* controls = fighter->GetComponent<game::FPSController>();
  Frames(items, 2);
  EXPECT_EQ(HandChild(inv), "Hands");
  EXPECT_EQ(character->HeldItem(), nullptr) << "bare hands here answer no buttons";
  inv->SetItemsFromText("XB7,|1,|12,|0,");
  inv->EquipItemByCollector(inv->Items[0]);
  EXPECT_EQ(character->HeldItem(), Gun(inv));
  controls->Trigger1(true);
  controls->Trigger1(false);
  Frames(items, 1);
  EXPECT_EQ(inv->Items[0]->NumTag, 11);
}

// A held object that keeps nothing in its record (a tool's model alone) follows its unit too.
TEST(HeldItem, AHeldObjectWithoutABindingIsPutAwayWhenItsUnitLeaves) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  CharacterInventory* mine = items.Survivor();
  CharacterInventory* box = items.Survivor(engine::Vec3(5, 0, 0));
  mine->SetItemsFromText("XB3,XB7,|5,1,|-1,-1,|0,1,");
  box->SetItemsFromText("XB2,|9,|-1,|-1,");
  mine->EquipItemByCollector(mine->Items[1]);
  mine->SwarpCollector(mine->Items[0].get(), mine->Items[1].get());
  Frames(items, 1);
  EXPECT_EQ(HandChild(mine), "RifleHeld") << "reordered: still held";
  EXPECT_EQ(mine->heldRecord(), mine->Items[0]);
  box->SwarpCollector(box->Items[0].get(), mine->Items[0].get());
  Frames(items, 2);
  EXPECT_EQ(HandChild(mine), "Hands") << "the rifle is in the box now";
  EXPECT_EQ(mine->GetItemDataText(), "XB2,XB3,|9,5,|-1,-1,|-1,0,");
}

}  // namespace
