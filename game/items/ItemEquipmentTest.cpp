// Equipment: the sticker text, attaching models to body stickers, the hand and its bare-hands
// rule, and the shortcut numbers. The test survivor's stickers, in order: 0 Back (weapon),
// 1 Grip (weapon, primary), 2 Head, 3 the first-person Hand.
#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/HeadlessAudio.h"
#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "game/items/CharacterInventory.h"
#include "tests/support/ItemTestWorld.h"
#include "tests/support/WavTestFiles.h"

namespace {

// The character's side of the body models: it keeps the hit sounds a model hands it.
class TestWearer : public engine::Component, public game::ItemWearer {
 public:
  game::SoundList DamageSound;
  // Counts the calls, because DamageSound keeps just the latest list and cannot show how many
  // models handed one over.
  int handed = 0;
  void SetDamageSound(const game::SoundList& sounds) override {
    DamageSound = sounds;
    ++handed;
  }
  static void Describe(engine::ClassBuilder<TestWearer>&) {}
};
VANTOR_COMPONENT(TestWearer, engine::Component);

using game::CharacterInventory;
using game::EquipType;
using game::ItemSticker;

// An object with bare stickers of these kinds (and primary flags), then an inventory.
CharacterInventory* Body(std::vector<std::pair<EquipType, bool>> stickers) {
  // The inventory is added last, once the stickers hang below the root, because it collects them
  // when it is created: the tests read itemStickers without stepping the world first.
  auto* root = engine::CreateObject("Body");
  for (auto [kind, primary] : stickers) {
    auto* child = engine::CreateObject("Point");
    child->SetParent(root);
    auto* s = child->AddComponent<ItemSticker>();
    s->equipType = kind;
    s->Primary = primary;
    // A junk value, so that a later reading of -1 proves the inventory reset the sticker.
    s->ItemIndex = 99;
  }
  return root->AddComponent<CharacterInventory>();
}

// Looks at the first child only and gives an empty string for a bare sticker, so one comparison
// covers both which model is attached and whether there is one.
std::string ChildName(ItemSticker* s) {
  return s->gameObject().childCount() ? s->gameObject().GetChild(0)->name() : "";
}

TEST(StickerText, OneIndexPerStickerAndMinusOneForAnEmptyOne) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  CharacterInventory* body = Body({{EquipType::Weapon, false}, {EquipType::Head, false}, {EquipType::Foot, false}});
  ASSERT_EQ(body->itemStickers.size(), 3u);
  EXPECT_EQ(body->itemStickers[0]->ItemIndex, -1) << "every sticker starts empty";
  body->itemStickers[0]->ItemIndex = 12;
  // A plain object without components is enough here: the text generator goes by whether the
  // sticker has a child, not by what the child is.
  engine::CreateObject("Model")->SetParent(&body->itemStickers[0]->gameObject());
  body->itemStickers[2]->ItemIndex = 5;  // no model below it: reads as empty
  EXPECT_EQ(body->GenStickerTextData(), "12,-1,-1,");
  // Generating the text also corrects the sticker itself: the 5 that had no model behind it has
  // been overwritten with -1.
  EXPECT_EQ(body->itemStickers[2]->ItemIndex, -1);
  // A body without stickers yields an empty text, without even a trailing comma.
  EXPECT_EQ(Body({})->GenStickerTextData(), "");
}

TEST(StickerText, ReadingAttachesTheNamedModelsAndClearsMinusOne) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  CharacterInventory* inv = items.Survivor();
  inv->ReSetupStickers("");
  EXPECT_FALSE(inv->IsReady) << "an empty text does nothing";
  // Values go to stickers by position: sticker 1 takes catalog index 7, the rifle, sticker 2 takes
  // index 6, the helmet, and the three 9s fall past the fourth sticker.
  inv->ReSetupStickers("-1,7,6,-1,9,9,9,");  // more values than stickers: the surplus is ignored
  EXPECT_TRUE(inv->IsReady);
  EXPECT_EQ(ChildName(inv->itemStickers[1].get()), "RifleModel");
  EXPECT_EQ(ChildName(inv->itemStickers[2].get()), "HelmetModel");
  EXPECT_EQ(inv->GenStickerTextData(), "-1,7,6,-1,");
  // TDEquipment must be the equipment of the weapon on sticker 1, although the helmet on sticker 2
  // comes later in the text.
  EXPECT_EQ(inv->TDEquipment.get(), inv->itemStickers[1]->gameObject().GetChild(0)->GetComponent<game::ItemEquipment>());
  // By position: "x" leaves sticker 0 empty as it was, -1 removes the rifle, the blank third value
  // keeps the helmet, and "oops" leaves sticker 3 at -1.
  inv->ReSetupStickers("x,-1,,oops,");  // -1 clears its sticker; what does not parse is skipped
  // The cleared model is looked for only after a step, which gives its removal time to complete.
  items.world().Step(1.f / 60);
  EXPECT_EQ(ChildName(inv->itemStickers[1].get()), "");
  EXPECT_EQ(ChildName(inv->itemStickers[2].get()), "HelmetModel");
  EXPECT_EQ(inv->GenStickerTextData(), "-1,-1,6,-1,");
}

TEST(Equipment, AModelGoesToThePrimaryStickerOfItsKindElseTheFirst) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  const engine::Prefab& rifle = items.Item(7)->ItemEquip;
  // `expected` is the position of the one sticker that must receive the rifle, or -1 when none
  // may.
  struct Case {
    std::vector<std::pair<EquipType, bool>> stickers;
    int expected;
  } cases[] = {
      {{{EquipType::Weapon, false}, {EquipType::Weapon, true}}, 1},
      {{{EquipType::Weapon, false}, {EquipType::Weapon, false}}, 0},
      {{{EquipType::Head, false}, {EquipType::Weapon, false}}, 1},
      {{{EquipType::Head, true}}, -1},
  };
  for (const Case& k : cases) {
    CharacterInventory* body = Body(k.stickers);
    // In case order: the primary weapon sticker wins over an earlier plain one; with no primary
    // the first weapon sticker is used; a head sticker in front is passed over; and a primary flag
    // on the wrong kind does not attract the model.
    body->EquipItem(rifle, 7);
    // Every sticker is checked, not just the expected one, so a model attached in two places fails
    // as well.
    for (int i = 0; i < int(k.stickers.size()); ++i) {
      EXPECT_EQ(body->itemStickers[size_t(i)]->ItemIndex, i == k.expected ? 7 : -1) << k.expected << " " << i;
      EXPECT_EQ(ChildName(body->itemStickers[size_t(i)].get()), i == k.expected ? "RifleModel" : "");
    }
  }
}

TEST(Equipment, ARecordWithoutUnitsOrIndexChangesOnlyTheCounter) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  CharacterInventory* inv = items.Survivor();
  auto record = std::make_shared<game::ItemCollector>();
  record->Item = items.Item(7);
  // The first pair has a valid index but no units, the second a unit but no index; each alone must
  // be enough to stop the equipping.
  for (auto [index, num] : {std::pair{7, 0}, std::pair{-1, 1}}) {
    record->Index = index;
    record->Num = num;
    // Read afresh for each pair, because the counter goes up by one even when nothing is equipped.
    int count = inv->UpdateCount;
    inv->EquipItemByCollector(record);
    EXPECT_EQ(inv->UpdateCount - count, 1);
    EXPECT_EQ(inv->GenStickerTextData(), "-1,-1,-1,-1,");
    EXPECT_EQ(inv->collectorAttachedTemp, nullptr);
  }
}

TEST(Equipment, TheHandHoldsTheItemOrBareHandsAfterTheFrame) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  CharacterInventory* inv = items.Survivor();
  ItemSticker* hand = inv->FPSItemView.get();
  ASSERT_NE(hand, nullptr);
  // The bare hands arrive during a frame, not when the inventory is created, so the hand is read
  // after a step.
  items.world().Step(1.f / 60);
  EXPECT_EQ(ChildName(hand), "Hands") << "an empty hand gets the bare hands";

  // The lists between the bars are read column by column: the first holds IDs, the second units
  // and the last shortcuts. Record 0 is therefore one XB7 on shortcut 0, and record 1 is one XB6
  // on shortcut 1.
  inv->SetItemsFromText("XB7,XB6,|1,1,|-1,-1,|0,1,");
  inv->EquipItemByCollector(inv->Items[0]);
  items.world().Step(1.f / 60);
  EXPECT_EQ(ChildName(hand), "RifleHeld");
  EXPECT_EQ(ChildName(inv->itemStickers[1].get()), "RifleModel");
  EXPECT_EQ(inv->collectorAttachedTemp, inv->Items[0]);
  EXPECT_EQ(inv->GetCollectorFPSindex(), 0);

  // The helmet has no first-person object: the hand is emptied, then bare hands.
  inv->EquipItemByCollector(inv->Items[1]);
  EXPECT_EQ(ChildName(inv->itemStickers[2].get()), "HelmetModel");
  // Two steps leave time for the held rifle to go and for the emptied hand to be given the bare
  // hands.
  items.world().Step(1.f / 60);
  items.world().Step(1.f / 60);
  EXPECT_EQ(ChildName(hand), "Hands");

  // Removing the last rifle takes its body model with it.
  inv->EquipItemByCollector(inv->Items[0]);
  // Lets the rifle be held again before it is removed, so that the removal has both a body model
  // and a held object to clear.
  items.world().Step(1.f / 60);
  EXPECT_TRUE(inv->RemoveItem(items.Item(7), 1));
  items.world().Step(1.f / 60);
  EXPECT_EQ(ChildName(inv->itemStickers[1].get()), "");
  items.world().Step(1.f / 60);
  EXPECT_EQ(ChildName(hand), "Hands");
}

TEST(Shortcuts, BindSwapAndDeleteNumbers) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  CharacterInventory* inv = items.Survivor();
  // The shortcuts are the last list: the first record starts with none (-1), the second on button
  // 2 and the third on button 0.
  inv->SetItemsFromText("XB2,XB3,XB4,|1,1,1,|-1,-1,-1,|-1,2,0,");
  game::ItemCollector* d = inv->Items[0].get();
  game::ItemCollector* c = inv->Items[1].get();
  // Dropping D (no shortcut) on button 2, which holds C.
  inv->SwarpShortcut(d, inv->GetItemByShortCutIndex(2).get());
  // Assigned after the swap, which has given c the -1 that d held. Assigned earlier, both records
  // would be on button 2 when the lookup for that button runs.
  d->Shortcut = 2;
  EXPECT_EQ(d->Shortcut, 2);
  EXPECT_EQ(c->Shortcut, -1);
  // Despite its name this call binds: c ends on button 0, and the third record, which held 0 until
  // now, drops to -1.
  inv->DeleteShortcut(c, 0);
  EXPECT_EQ(inv->GetItemDataText(), "XB2,XB3,XB4,|1,1,1,|-1,-1,-1,|2,0,-1,");
  EXPECT_EQ(inv->GetItemByShortCutIndex(0).get(), c);
  EXPECT_EQ(inv->GetItemByShortCutIndex(5), nullptr);
  inv->SwarpShortcut(nullptr, d);
  EXPECT_EQ(d->Shortcut, -1) << "a missing first record gives -1";
}

TEST(Shortcuts, SwappingRecordsOfTwoInventoriesMovesTheItems) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  CharacterInventory* a = items.Survivor();
  CharacterInventory* b = items.Survivor();
  // The two records differ in ID, units, third value and shortcut, so a field left behind by the
  // swap shows up in one of the texts below.
  a->SetItemsFromText("XB2,|5,|-1,|1,");
  b->SetItemsFromText("XB7,|1,|30,|-1,");
  int count = a->UpdateCount;
  a->SwarpCollector(a->Items[0].get(), b->Items[0].get());
  EXPECT_EQ(a->GetItemDataText(), "XB7,|1,|30,|-1,");
  EXPECT_EQ(b->GetItemDataText(), "XB2,|5,|-1,|1,");
  // The whole exchange counts as a single change for the inventory it was called on.
  EXPECT_EQ(a->UpdateCount - count, 1);
}

// The body models' actions, as every peer plays them when the character attacks: a torch
// switches its flame, a gun flashes for two seconds; both sound once while their source is on.
TEST(EquipmentAction, ModelsSoundOnceSwitchTheirPartAndFlash) {
  itemtest::ItemWorld items;
  using support::WriteFile;
  testwav::Write(items.assets() / "sounds/Shot.wav", testwav::Make(1, 16, 8000, 800));
  testwav::Write(items.assets() / "sounds/Hit.wav", testwav::Make(1, 16, 8000, 800));
  // The flame starts inactive and IsActive is true, so only the action can switch it on. With
  // playOnAwake false, starting the model adds nothing to the count of played sounds.
  WriteFile(items.assets() / "templates/test/models/Torch.json", R"({"name": "Torch", "components": [
      {"type": "AudioSource", "playOnAwake": false},
      {"type": "ItemToggleEquipment", "itemType": 1, "ItemToggle": "Flame", "IsActive": true,
       "SoundFire": "sounds/Shot", "DamageSound": ["sounds/Hit"]}],
      "children": [{"name": "Flame", "active": false}]})");
  WriteFile(items.assets() / "templates/test/models/Flash.json", R"({"name": "Flash"})");
  WriteFile(items.assets() / "templates/test/models/Gun.json", R"({"name": "Gun", "components": [
      {"type": "AudioSource", "playOnAwake": false},
      {"type": "ItemWeaponEquipment", "itemType": 1, "MuzzleFX": "templates/test/models/Flash",
       "SoundFire": "sounds/Shot", "DamageSound": ["sounds/Hit", "sounds/Shot"]}]})");
  // The headless output records what was played, which lets the test count sounds without an audio
  // device.
  engine::AudioSystem& audio = engine::AudioSystem::Install(items.world(), engine::AudioSystem::Options::Headless());
  engine::World::Scope scope(items.world());
  auto* body = engine::CreateObject("Body");
  auto* wearer = body->AddComponent<TestWearer>();
  auto* hand = engine::CreateObject("Hand");
  hand->SetParent(body);
  auto attach = [&](const char* model) {
    // The model hangs below the hand, which hangs below the body, so its search for the wearer has
    // to climb to the root and not stop at its parent.
    return engine::Instantiate(engine::LoadPrefab(model), engine::Vec3(0), engine::math::Identity(), hand);
  };
  engine::GameObject* torch = attach("templates/test/models/Torch");
  engine::GameObject* gun = attach("templates/test/models/Gun");
  // OnStart runs in this step; before it the models have neither their audio source nor a wearer.
  items.world().Step(1.f / 60);
  EXPECT_EQ(wearer->handed, 2) << "each model hands its hit sounds to the wearer at start";
  // The torch hands over one sound and the gun two, so a size of 2 means the gun's list replaced
  // the torch's and was not added to it.
  EXPECT_EQ(wearer->DamageSound.size(), 2u) << "the last one started wins";

  torch->GetComponent<game::ItemEquipment>()->Action();
  EXPECT_TRUE(torch->Find("Flame")->activeSelf());
  gun->GetComponent<game::ItemEquipment>()->Action();
  items.world().Step(1.f / 60);
  // One sound from the torch and one from the gun.
  EXPECT_EQ(audio.headless()->played().size(), 2u);
  ASSERT_EQ(gun->childCount(), 1u);
  EXPECT_EQ(gun->GetChild(0)->name(), "Flash");

  // A switched-off source stays silent; the flash still shows.
  gun->GetComponent<engine::AudioSource>()->SetEnabled(false);
  gun->GetComponent<game::ItemEquipment>()->Action();
  items.world().Step(1.f / 60);
  EXPECT_EQ(audio.headless()->played().size(), 2u);
  // The first flash is only about a frame old, so the second stands beside it.
  EXPECT_EQ(gun->childCount(), 2u);
  // 130 steps of 1/60 s are about 2.17 s, which outlasts the 2 s of the later flash too.
  for (int i = 0; i < 130; ++i) items.world().Step(1.f / 60);
  EXPECT_EQ(gun->childCount(), 0u) << "a flash lasts two seconds";
}

}  // namespace
