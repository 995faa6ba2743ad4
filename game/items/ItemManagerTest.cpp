// The catalog: item IDs from the catalog order, the lookups, world copies resolving to their
// template, and a Suffix that would break the stored texts.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/content/Assets.h"
#include "engine/gui/GuiRecorder.h"
#include "engine/net/NetworkSystem.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/Vantor.h"
#include "game/hub/HubSystem.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemBackpack.h"
#include "game/items/ItemManager.h"
#include "tests/support/ItemTestWorld.h"

namespace {

using game::ItemData;

// These tests run the item catalog, item pickups and drops in throwaway worlds and compare the
// results with fixed tables. Each test opens a world and enters it with a World::Scope before it
// creates or looks up anything there, since calls such as Instantiate and Vantor::itemManager name
// no world themselves. Extra templates are written as JSON into the assets folder first and then
// loaded by path. Removals show only after a Step, so those tests hold a Ref and check it after
// the frame. The last two tests load the game's own catalog and level in place of the small test
// catalog.
TEST(ItemCatalog, GivesEveryTemplateSuffixAndIndexAsItsID) {
  itemtest::ItemWorld items;
  ASSERT_EQ(items.loadError(), "");
  engine::World::Scope scope(items.world());
  ASSERT_EQ(game::Vantor::itemManager(), items.catalog()) << "the scene's VantorManager puts it in the hub";
  ASSERT_EQ(items.catalog()->Count(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(items.Item(i)->ItemID, "XB" + std::to_string(i));
  EXPECT_EQ(items.Item(2)->ItemName, "Bullets");
}

// Each key goes through the ID lookups and the name lookups alike, so a row also proves that an ID
// is not found as a name, nor a name as an ID. Matching is exact: "xb2" differs in case and "XB"
// is only the start of an ID, so both miss.
TEST(ItemCatalog, LookupsFindTheFirstExactMatchOrNothing) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  game::ItemManager& c = *items.catalog();
  struct Case {
    const char* key;
    // The expected catalog index for each kind of lookup, with -1 for no match.
    int byId, byName;
  } cases[] = {
      {"XB2", 2, -1}, {"xb2", -1, -1}, {"XB10", -1, -1}, {"XB", -1, -1}, {"", -1, -1},
      {"Bullets", -1, 2}, {"bullets", -1, -1}, {"Medkit", -1, 8},  // two templates named Medkit: the lower index
  };
  // The expected index also gives the expected pointer. "XB2" has byId 2, so the ID lookups must
  // return GetItem(2); its byName is -1, so the name lookup must return GetItem(-1), which is
  // null.
  for (const Case& k : cases) {
    EXPECT_EQ(c.GetIndexByID(k.key), k.byId) << k.key;
    EXPECT_EQ(c.GetIndexByName(k.key), k.byName) << k.key;
    EXPECT_EQ(c.GetItemDataByID(k.key), c.GetItem(k.byId)) << k.key;
    // CloneItemDataByIndex takes the ID text, not a number, and hands back the template itself:
    // the check compares pointers, so a fresh copy would fail.
    EXPECT_EQ(c.CloneItemDataByIndex(k.key), c.GetItem(k.byId)) << k.key;
    EXPECT_EQ(c.GetItemDataByName(k.key), c.GetItem(k.byName)) << k.key;
  }
  // With ten templates the valid indices are 0 to 9, so -1 and 10 are the nearest ones outside;
  // they must give null, not a read past the list.
  EXPECT_EQ(c.GetItem(-1), nullptr);
  EXPECT_EQ(c.GetItem(10), nullptr);
  EXPECT_EQ(c.GetPrefab(10), nullptr);
  EXPECT_EQ(c.GetItemIndexByItemData(nullptr), -1);
}

TEST(ItemCatalog, AWorldCopyResolvesToTheSameTemplateEveryTime) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  // Makes a separate world object on each call, even for the same template name, and returns its
  // ItemData.
  auto copyOf = [&](const std::string& name) {
    return engine::Instantiate(engine::LoadPrefab(name), engine::Vec3(0), engine::math::Identity())
        ->GetComponent<ItemData>();
  };
  ItemData* a = copyOf("templates/test/items/Wood");
  ItemData* b = copyOf("templates/test/items/Wood");
  // The copy carries the ID its template was given: Wood is at index 5, hence XB5.
  EXPECT_EQ(a->ItemID, "XB5");
  EXPECT_NE(a, items.Item(5));
  // Two different copies resolve to one template pointer, so code holding any copy can compare
  // items through the catalog.
  EXPECT_EQ(items.catalog()->CloneItemData(a), items.Item(5));
  EXPECT_EQ(items.catalog()->CloneItemData(b), items.Item(5));
  EXPECT_EQ(items.catalog()->GetItemIndexByItemData(b), 5);
  ItemData* stray = copyOf("templates/test/items/Stray");
  EXPECT_EQ(stray->ItemID, "") << "a template the catalog does not list has no ID";
  EXPECT_EQ(items.catalog()->CloneItemData(stray), nullptr);
}

TEST(ItemCatalog, TemplatesStayOutOfTheRunningGame) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  // This search takes in the whole world, so a template that became active would turn up here as
  // if it were an item lying in the level.
  EXPECT_TRUE(engine::FindObjectsOfType<ItemData>().empty()) << "the templates are inactive";
  EXPECT_FALSE(items.Item(0)->gameObject().activeInHierarchy());
  EXPECT_NE(items.Item(0)->gameObject().root().scene(), items.world().activeScene())
      << "outside the level, so the network layer never numbers them as scene objects";
  EXPECT_NE(engine::net::NetworkSystem::Of(items.world()).FindPrefab("templates/test/items/Axe"), nullptr)
      << "registered for network spawning";
}

TEST(ItemCatalog, ASuffixHoldingATextSeparatorIsRefused) {
  // A refused Suffix falls back to "XB", so those rows expect XB0. "IT" is accepted as it is, and
  // an empty Suffix is accepted too and leaves the bare index, "0".
  struct Case {
    const char* suffix;
    const char* firstId;
  } cases[] = {{"IT", "IT0"}, {"", "0"}, {"X,B", "XB0"}, {"X|", "XB0"}, {"^", "XB0"}, {"X_B", "XB0"}};
  for (const Case& k : cases) {
    // A fresh world for each row keeps the log apart; a refusal logged by an earlier row would
    // otherwise satisfy the "refused" check of a later one.
    itemtest::ItemWorld items;
    engine::World::Scope scope(items.world());
    // The suffix is spliced into the JSON without escaping, which works because no row holds a
    // quote or a backslash. A new row with one would need escaping.
    support::WriteFile(items.assets() / "templates/test/Odd.json",
                       std::string(R"({"name": "Odd", "components": [{"type": "ItemManager", "Suffix": ")") + k.suffix +
                           R"(", "ItemsList": ["templates/test/items/Axe"]}]})");
    auto* odd = engine::Instantiate(engine::LoadPrefab("templates/test/Odd"))->GetComponent<game::ItemManager>();
    EXPECT_EQ(odd->GetItem(0)->ItemID, k.firstId) << k.suffix;
    // The expected ID doubles as the flag for a refusal: XB0 appears only in rows whose Suffix is
    // refused. The std::string makes this a comparison of text rather than of pointers.
    EXPECT_EQ(items.world().log().Contains("refused"), k.firstId == std::string("XB0")) << k.suffix;
  }
}

// Each item hands its ID to its first-person template (the later of two items sharing one), and
// the network objects a first-person template names (a placing tool's wall) become spawnable.
TEST(ItemCatalog, HandsItemIDsToFirstPersonTemplatesAndRegistersWhatTheyPlace) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  using support::WriteFile;
  // The NetworkIdentity is what sets the wall apart from the spark below, and so decides which of
  // the two may be registered for spawning.
  WriteFile(items.assets() / "templates/test/held/Wall.json", R"({"name": "Wall", "components": [{"type": "NetworkIdentity"}]})");
  WriteFile(items.assets() / "templates/test/held/Spark.json", R"({"name": "Spark"})");
  // The placing tool names the wall it builds and a spark it shows; only the wall is a network object.
  WriteFile(items.assets() / "templates/test/held/Hammer.json", R"({"name": "Hammer", "components": [
      {"type": "ItemWeaponEquipment", "MuzzleFX": "templates/test/held/Spark"}],
      "children": [{"name": "Head", "components": [{"type": "ItemWeaponEquipment", "MuzzleFX": "templates/test/held/Wall"}]}]})");
  WriteFile(items.assets() / "templates/test/held/Knife.json", R"({"name": "Knife"})");
  // Writes an item template whose ItemFPS names the first-person template it is held as. It only
  // writes the file; the catalog loads it later by path.
  auto item = [&](const char* name, const char* held) {
    WriteFile(items.assets() / (std::string("templates/test/held/") + name + ".json"),
              std::string(R"({"name": ")") + name + R"(", "components": [{"type": "ItemData", "ItemName": ")" + name +
                  R"(", "ItemFPS": ")" + held + R"("}]})");
  };
  item("HammerItem", "templates/test/held/Hammer");
  item("KnifeItem", "templates/test/held/Knife");
  // Shares the knife's first-person template with KnifeItem. The knife is at index 2 and the
  // dagger at 3, so the later one wins and the template answers XB3.
  item("DaggerItem", "templates/test/held/Knife");
  WriteFile(items.assets() / "templates/test/held/Catalog.json", R"({"name": "Catalog", "components": [{"type": "ItemManager",
      "ItemsList": ["templates/test/items/Beans", "templates/test/held/HammerItem", "templates/test/held/KnifeItem",
                    "templates/test/held/DaggerItem"]}]})");
  auto* catalog =
      engine::Instantiate(engine::LoadPrefab("templates/test/held/Catalog"))->GetComponent<game::ItemManager>();
  // Beans is a listed item but not a first-person template, so its own path finds nothing: an
  // empty ID and index -1, the same answer as for an empty path.
  struct Case {
    const char* held;
    const char* id;
    int index;
  } cases[] = {{"templates/test/held/Hammer", "XB1", 1}, {"templates/test/held/Knife", "XB3", 3},
               {"templates/test/items/Beans", "", -1}, {"", "", -1}};
  for (const Case& k : cases) {
    EXPECT_EQ(catalog->ItemIDOfFPSTemplate(k.held), k.id) << k.held;
    EXPECT_EQ(catalog->GetIndexByFPSTemplate(k.held), k.index) << k.held;
  }
  auto& net = engine::net::NetworkSystem::Of(items.world());
  // The wall is named by the hammer's child "Head", not by its root, so finding it proves that the
  // whole template is searched.
  EXPECT_NE(net.FindPrefab("templates/test/held/Wall"), nullptr);
  EXPECT_EQ(net.FindPrefab("templates/test/held/Spark"), nullptr) << "not a network object";
}

// Stands in for a character: counts what items hand it, and takes them.
class PickupCounter : public engine::Component {
 public:
  int items = 0, packs = 0;
  void PickupItemCallback(ItemData* item) {
    ++items;
    // The taker confirms the hand-over itself. Another test here covers a pickup that is not
    // completed, where the item stays in the world.
    item->HandedOver();
  }
  void PickupItemBackpackCallback(game::ItemBackpack* pack) {
    ++packs;
    pack->HandedOver();
  }
  static void Describe(engine::ClassBuilder<PickupCounter>& c) {
    // Binds the handlers to their message names. FindCharacter recognises this object through
    // them, so a renamed message would stop it from standing in for a character.
    c.Message("PickupItemCallback", &PickupCounter::PickupItemCallback);
    c.Message("PickupItemBackpackCallback", &PickupCounter::PickupItemBackpackCallback);
  }
};
VANTOR_COMPONENT(PickupCounter, engine::Component);

TEST(ItemPickups, AnItemOrBackpackGivesItselfOnceHoweverManyPickupsReachIt) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  support::WriteFile(items.assets() / "templates/test/Pack.json",
                     R"({"name": "Pack", "components": [{"type": "ItemBackpack"}]})");
  auto* counter = engine::CreateObject("Taker")->AddComponent<PickupCounter>();
  EXPECT_EQ(game::FindCharacter(&counter->gameObject()), counter) << "found as the character by its handler";
  auto* wood = engine::Instantiate(engine::LoadPrefab("templates/test/items/Wood"))->GetComponent<ItemData>();
  auto* pack = engine::Instantiate(engine::LoadPrefab("templates/test/Pack"))->GetComponent<game::ItemBackpack>();
  // Refs turn false once their object is destroyed, whereas the raw pointers would dangle after
  // the Step below.
  engine::Ref<ItemData> woodRef(wood), packRef(pack);
  // No Step runs between the rounds, so both objects still exist when the second and third pickups
  // reach them. The guard against giving twice must therefore lie in the pickup and not in the
  // removal.
  for (int i = 0; i < 3; ++i) {
    wood->Pickup(counter);
    pack->Pickup(counter);
  }
  EXPECT_EQ(counter->items, 1);
  EXPECT_EQ(counter->packs, 1);
  items.world().Step(1.f / 60);
  EXPECT_FALSE(woodRef) << "removed at the end of the frame";
  EXPECT_FALSE(packRef);
}

// With no network running (a world of its own) the character is its own owner: what it picks
// up lands in its inventory instead of vanishing with the world copy.
TEST(ItemPickups, ACharacterOfAWorldWithoutANetworkGetsWhatItPicksUp) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  game::CharacterInventory* inventory = items.Survivor();
  ASSERT_NE(inventory, nullptr);
  auto* character = inventory->gameObject().AddComponent<game::CharacterSystem>();
  auto* wood = engine::Instantiate(engine::LoadPrefab("templates/test/items/Wood"))->GetComponent<ItemData>();
  ASSERT_NE(wood, nullptr);
  // The ID and quantity are copied out now because the pickup removes the world copy, and wood
  // must not be read after the Step.
  const std::string id = wood->ItemID;
  const int quantity = wood->Quantity.get();
  // With a quantity of 0 the last check would pass even if nothing had arrived.
  ASSERT_GT(quantity, 0);
  wood->Pickup(character);
  items.world().Step(1.f / 60);
  // The inventory is counted by the catalog's template, so the template is looked up again by the
  // saved ID.
  EXPECT_EQ(inventory->GetItemNum(items.catalog()->GetItemDataByID(id)), quantity);
}

// Without a network the catalog keeps the drops to MaxWorldItems too: the oldest drop goes, and
// a picked-up drop no longer counts.
TEST(ItemDrops, AGameWithoutANetworkKeepsAtMostTheCapOfDrops) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  items.catalog()->MaxWorldItems = 2;
  const engine::Prefab& wood = *items.catalog()->GetPrefab(5);
  std::vector<engine::Ref<ItemData>> drops;
  // Three drops against a cap of 2: the third makes one too many, so drop 0 goes and drops 1 and 2
  // stay.
  for (int i = 0; i < 3; ++i)
    drops.emplace_back(ItemData::SpawnDrop(wood, i, 1, engine::Vec3(0), engine::math::Identity())->GetComponent<ItemData>());
  items.world().Step(1.f / 60);
  EXPECT_FALSE(drops[0]) << "the oldest went";
  EXPECT_TRUE(drops[1] && drops[2]);
  EXPECT_EQ(items.catalog()->DroppedItemCount(), 2);

  drops[1]->RemoveItem();  // picked up
  items.world().Step(1.f / 60);
  EXPECT_EQ(items.catalog()->DroppedItemCount(), 1);
  // One drop is left, so this one brings the count to 2 and nothing has to go. If the picked-up
  // drop still counted, this would be the third and drops[2], now the oldest, would be despawned.
  ASSERT_NE(ItemData::SpawnDrop(wood, 3, 1, engine::Vec3(0), engine::math::Identity()), nullptr);
  items.world().Step(1.f / 60);
  EXPECT_TRUE(drops[2]) << "room for one more without despawning";
  EXPECT_EQ(items.catalog()->DroppedItemCount(), 2);
}

// A pickup the character cannot complete leaves the item lying where it was, and says why: an
// item the world gave up is never lost on the way to an inventory.
TEST(ItemPickups, APickupThatCannotBeCompletedLeavesTheItemInTheWorld) {
  struct Case {
    const char* name;
    bool withInventory;
    bool withCatalog;
    const char* item;
    const char* why;
  };
  // Each row takes away one thing a pickup needs and keeps the rest, so the logged reason can come
  // only from that gap.
  const Case cases[] = {
      {"a character without an inventory", false, true, "Wood", "the character has no inventory"},
      {"an item the catalog does not list", true, true, "Stray", "not in the catalog"},
      {"a device whose catalog is gone", true, false, "Wood", "no catalog here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    itemtest::ItemWorld items;
    engine::World::Scope scope(items.world());
    engine::GameObject* body =
        c.withInventory ? &items.Survivor()->gameObject() : engine::CreateObject("Survivor without pockets");
    auto* character = body->AddComponent<game::CharacterSystem>();
    auto* item = engine::Instantiate(engine::LoadPrefab(std::string("templates/test/items/") + c.item))
                     ->GetComponent<ItemData>();
    ASSERT_NE(item, nullptr);
    engine::Ref<ItemData> kept(item);
    // The catalog is cleared after the item has been created, so only the pickup itself runs
    // without it.
    if (!c.withCatalog) game::HubSystem::Of(items.world()).itemManager = nullptr;
    item->Pickup(character);
    items.world().Step(1.f / 60);
    // Stops here if the item is gone, because the next line reads it through the raw pointer.
    ASSERT_TRUE(kept) << "the item vanished";
    EXPECT_FALSE(item->pickedUp()) << "another hand may still take it";
    EXPECT_TRUE(items.world().log().Contains(c.why)) << items.world().log().Contains("lost");
    // The row without an inventory has nothing to look into; for the others the list must have
    // stayed empty, or the item would exist twice.
    if (auto* inventory = body->GetComponent<game::CharacterInventory>()) {
      EXPECT_TRUE(inventory->Items.empty());
    }
  }
}

TEST(ItemPickups, ADailyBonusGoesToTheFirstPlayerWhenItAppears) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  support::WriteFile(items.assets() / "templates/test/Gift.json",
                     R"({"name": "Gift", "components": [{"type": "ItemData", "ItemName": "Gift", "Diario": true}]})");
  support::WriteFile(items.assets() / "templates/test/Plain.json",
                     R"({"name": "Plain", "components": [{"type": "ItemData", "ItemName": "Plain"}]})");
  // The player has to exist before the items do: the checks below run without a Step, so an item
  // looks for its player while it is being instantiated.
  auto* player = engine::CreateObject("Player");
  player->SetTag("Player");
  auto* counter = player->AddComponent<PickupCounter>();
  auto* plain = engine::Instantiate(engine::LoadPrefab("templates/test/Plain"))->GetComponent<ItemData>();
  EXPECT_EQ(plain->Player.get(), counter);
  EXPECT_EQ(plain->PlayerCharacter.size(), 1u);
  // Appearing alone gives nothing; the plain item differs from the gift in not setting Diario.
  EXPECT_EQ(counter->items, 0);
  engine::Instantiate(engine::LoadPrefab("templates/test/Gift"));
  // The gift is handed over within Instantiate, with neither a Pickup call nor a frame in between.
  EXPECT_EQ(counter->items, 1);
}

// Points a look ray at an object every frame while `looking`: sends it "GetInfo" after the
// physics steps, as the look ray does.
class LookRay : public engine::Component {
 public:
  // A Ref, so that a target destroyed while looked at reads as empty and gets no message.
  engine::Ref<engine::GameObject> target;
  bool looking = true;
  void OnUpdate() override {
    if (looking && target) target->SendMessage("GetInfo");
  }
};
VANTOR_COMPONENT(LookRay, engine::Component);

TEST(ItemPickups, TheLabelShowsNameAndQuantityOnlyWhileLookedAt) {
  itemtest::ItemWorld items;
  engine::World::Scope scope(items.world());
  auto* eye = engine::CreateObject("Main Camera");
  eye->SetTag("MainCamera");
  eye->transform().SetPosition({0, 1, -10});
  eye->AddComponent<engine::Camera>();
  auto* wood = engine::Instantiate(engine::LoadPrefab("templates/test/items/Wood"))->GetComponent<ItemData>();
  // Sets the tag to -1 and the quantity to 5; the label text is built from the item's name and
  // that quantity.
  wood->SetupDrop(-1, 5);
  EXPECT_EQ(wood->InfoText(), "Wood x 5");
  auto* ray = engine::CreateObject("Ray")->AddComponent<LookRay>();
  ray->target = &wood->gameObject();
  engine::GuiRecorder gui(items.world());
  // Two frames leave room for a message sent in one frame to be drawn in the next.
  gui.Step(2);
  EXPECT_NE(gui.FindText("Wood x 5"), nullptr) << "drawn while the ray points at it";
  // The ray sends no closing message, so the item has to drop the label by itself once "GetInfo"
  // stops coming.
  ray->looking = false;
  gui.Step(2);
  EXPECT_EQ(gui.FindText("Wood x 5"), nullptr) << "gone once it looks away";
}

}  // namespace

namespace {

// The game's own catalog: its order is part of every stored inventory, so it is pinned here.
TEST(ItemCatalogContent, ListsTheGamesItemsInTheirFixedOrder) {
  support::TempFolder data("vantor-item-content");
  engine::World world(support::QuietWorldOptions(data));
  engine::World::Scope scope(world);
  engine::GameObject* object = engine::Instantiate(engine::LoadPrefab("templates/items/ItemManager"));
  ASSERT_NE(object, nullptr) << world.log().Lines().back().text;
  auto* catalog = object->GetComponent<game::ItemManager>();
  // The position is the ID: Axe is XB0 and Cloth is XB24. An item inserted before Pistol would
  // take over XB1, and every stored inventory would then read its pistols as the new item, so new
  // items belong at the end.
  const std::vector<std::string> order = {
      "Axe", "Pistol", "Pistol Ammo", "Rifle", "Rifle Ammo", "Shotgun", "Shotgun Shells", "Canned Food",
      "Water Bottle", "Medical Kit", "Wood", "Stone", "Metal", "Grenade", "Storage Box", "Wooden Wall",
      "Wooden Floor", "Wooden Door", "Helmet", "Armour Vest", "Boots", "Backpack", "Fuel Can", "Store Key",
      "Cloth"};
  // Guards the loop, which reads order at every catalog index.
  ASSERT_EQ(catalog->Count(), int(order.size()));
  for (int i = 0; i < catalog->Count(); ++i) {
    ItemData* item = catalog->GetItem(i);
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(item->ItemName, order[size_t(i)]) << "XB" << i;
    EXPECT_EQ(item->ItemID, "XB" + std::to_string(i));
    EXPECT_FALSE(item->Description.empty()) << item->ItemName;
    std::ifstream icon(world.assets().folder() / item->ImageSprite, std::ios::binary);
    // Zeroed so that a missing or short icon file compares as zero bytes and fails the check
    // rather than reading leftovers.
    char signature[8] = {};
    icon.read(signature, 8);
    // A PNG file starts with one non-text byte followed by the letters PNG, hence the three
    // characters from offset 1.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << item->ImageSprite;
    EXPECT_NE(item->gameObject().GetComponentInChildren<engine::MeshRenderer>(true), nullptr) << item->ItemName;
    int triggers = 0, solids = 0;
    // One pass sorts the colliders on the item's own object into triggers and solids; exactly one
    // of each is required, as the two serve different users.
    for (auto* collider : item->gameObject().GetComponents<engine::Collider>()) ++(collider->isTrigger ? triggers : solids);
    EXPECT_EQ(triggers, 1) << item->ItemName << ": the hand's pickup volume";
    EXPECT_EQ(solids, 1) << item->ItemName << ": what the rays hit";
  }
  struct Gear {
    const char* name;
    game::EquipType kind;
  } gear[] = {{"Helmet", game::EquipType::Head}, {"Armour Vest", game::EquipType::Armor},
              {"Boots", game::EquipType::Foot}, {"Backpack", game::EquipType::BackPack},
              {"Rifle", game::EquipType::Weapon}, {"Axe", game::EquipType::Weapon}};
  // Follows the path equipping relies on: name to template, template to its ItemEquip model, and
  // model to the slot kind it declares.
  for (const Gear& g : gear) {
    ItemData* item = catalog->GetItemDataByName(g.name);
    // Tests the item before its ItemEquip, since a misspelt name gives a null item.
    ASSERT_TRUE(item && item->ItemEquip) << g.name;
    auto* model = engine::Instantiate(item->ItemEquip)->GetComponent<game::ItemEquipment>();
    ASSERT_NE(model, nullptr) << g.name;
    EXPECT_EQ(model->itemType, g.kind) << g.name;
  }
  EXPECT_FALSE(catalog->GetItemDataByName("Axe")->Stack);
  EXPECT_EQ(catalog->ItemIDOfFPSTemplate("templates/items/held/AxeHeld"), "XB0") << "the axe can be held";
  EXPECT_TRUE(catalog->GetItemDataByName("Rifle Ammo")->Stack);
}

TEST(ItemCatalogContent, TheLevelCarriesTheCatalog) {
  support::TempFolder data("vantor-item-level");
  engine::World world(support::QuietWorldOptions(data));
  engine::World::Scope scope(world);
  // LoadSceneNow returns the error text, so an empty string means that the scene loaded.
  ASSERT_EQ(world.LoadSceneNow("zombieland"), "");
  ASSERT_NE(game::Vantor::itemManager(), nullptr);
  // The same 25 items as in the pinned order above; adding an item means changing both.
  EXPECT_EQ(game::Vantor::itemManager()->Count(), 25);
}

}  // namespace
