// Items between devices: a host and two clients in one process over the in-process transport.
// A pickup on the host reaching a client's inventory, a drop from a client appearing on every
// peer, the sticker text and change counter reaching the other peers, and the trade commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkSystem.h"
#include "engine/settings/SettingsStore.h"
#include "game/characters/CharacterSystem.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemCrafterManager.h"
#include "tests/support/ItemTestWorld.h"

namespace {

using game::CharacterInventory;
using game::ItemData;

// Stands in for the character's side of a pickup: the server hands the item to the owner's
// client, which takes it into its inventory, and tells the item it was taken.
class TestCarrier : public engine::net::NetworkBehaviour {
 public:
  void PickupItemCallback(ItemData* item) {
    if (!item || !isServer()) return;
    Target<&TestCarrier::TargetReciveItem>(item->ItemID, item->NumTag.get(), item->Quantity.get());
    item->HandedOver();
  }
  void TargetReciveItem(std::string itemid, int numtag, int num) {
    if (auto* inv = gameObject().GetComponent<CharacterInventory>()) inv->ReceiveItem(itemid, numtag, num);
  }
  static void Describe(engine::ClassBuilder<TestCarrier>& c) {
    c.Message("PickupItemCallback", &TestCarrier::PickupItemCallback);
    c.TargetRpc<&TestCarrier::TargetReciveItem>("TargetReciveItem");
  }
};
VANTOR_COMPONENT(TestCarrier, engine::net::NetworkBehaviour);

class ItemsOnline : public ::testing::Test {
 protected:
  void SetUp() override {
    itemtest::WriteCatalogAssets(assets_.path());
    support::WriteFile(assets_.path() / "templates/test/NetSurvivor.json", R"({"name": "Survivor", "tag": "Player",
        "components": [{"type": "NetworkIdentity"}, {"type": "TestCarrier"}, {"type": "CharacterInventory"}],
        "children": [
          {"name": "Back", "components": [{"type": "ItemSticker", "equipType": 1}]},
          {"name": "Grip", "components": [{"type": "ItemSticker", "equipType": 1, "Primary": true}]},
          {"name": "Head", "components": [{"type": "ItemSticker", "equipType": 2}]}]})");
    support::WriteFile(assets_.path() / "scenes/itemlobby.json", R"({"objects": [{"name": "Network", "components": [
        {"type": "NetworkManager", "PlayerPrefab": "templates/test/NetSurvivor",
         "OnlineScene": "itemarena", "OfflineScene": "itemlobby"}]}]})");
    support::WriteFile(assets_.path() / "scenes/itemarena.json", R"({"objects": [
        {"name": "VantorManager", "components": [{"type": "VantorManager"}]},
        {"name": "Managers", "template": "templates/test/Catalog"},
        {"name": "Box", "components": [{"type": "NetworkIdentity"}, {"type": "CharacterInventory"}]},
        {"name": "Crafter", "components": [{"type": "ItemCrafterManager", "ItemCraftList": [
          {"ItemResult": "templates/test/items/Beans", "NumResult": 3, "CraftTime": 0.5,
           "ItemNeeds": [{"Item": "templates/test/items/Wood", "Num": 2}]}]}]},
        {"name": "Spring", "template": "templates/test/items/Water", "position": [30, 0, 30]}]})");
    support::WriteFile(assets_.path() / "templates/test/Keeper.json", R"({"name": "Keeper", "components": [
        {"type": "NetworkIdentity"}, {"type": "CharacterSystem"}, {"type": "CharacterInventory"}]})");
    for (int i = 0; i < 3; ++i) {
      engine::World& w = devices_.AddDevice();
      net(i).SetTransportKind(engine::net::NetworkSystem::TransportKind::InProcess);
      ASSERT_EQ(w.LoadSceneNow("itemlobby"), "");
    }
    {
      engine::World::Scope scope(devices_[0]);
      BeforeHosting(*devices_[0].settings());
      ASSERT_TRUE(devices_[0].FindObjectOfType<engine::net::NetworkManager>()->StartHost(4));
    }
    devices_.Step(2);
    for (int i = 1; i < 3; ++i) {
      engine::World::Scope scope(devices_[i]);
      ASSERT_TRUE(devices_[i].FindObjectOfType<engine::net::NetworkManager>()->StartClient());
    }
    ASSERT_TRUE(devices_.StepUntil(
        [&] {
          for (int d = 0; d < 3; ++d)
            for (int p = 0; p < 3; ++p)
              if (!Character(d, p)) return false;
          return true;
        },
        600))
        << devices_.Logs();
  }

  // The host's settings before it starts: a fixture may change a limit there.
  virtual void BeforeHosting(engine::SettingsStore&) {}
  engine::net::NetworkSystem& net(int i) { return engine::net::NetworkSystem::Of(devices_[i]); }
  // Player p's character as device d holds it (p 0 is the host's own).
  CharacterInventory* Character(int d, int p) {
    int connection = p == 0 ? 0 : net(p).connectionId();
    if (connection < 0) return nullptr;
    engine::GameObject* player = net(0).PlayerOf(connection);
    if (!player) return nullptr;
    uint32_t id = engine::net::NetIdOf(player);
    auto* identity = id ? net(d).FindLocalObject(id) : nullptr;
    return identity ? identity->gameObject().GetComponent<CharacterInventory>() : nullptr;
  }
  // The one item of a catalog index lying in device d's world, or nullptr.
  ItemData* WorldItem(int d, int index) {
    ItemData* found = nullptr;
    for (ItemData* item : devices_[d].FindObjectsOfType<ItemData>())
      if (item->gameObject().templateName() == Catalog(d)->GetPrefab(index)->name()) found = item;
    return found;
  }
  game::ItemManager* Catalog(int d) { return devices_[d].FindObjectOfType<game::ItemManager>(); }
  // A thousand axes dropped by client 1, a hundred a frame; `afterFrame` runs after each frame.
  void DropAThousandAxesFromClient1(const std::function<void()>& afterFrame = [] {}) {
    for (int round = 0; round < 10; ++round) {
      On(1, [&] {
        for (int i = 0; i < 100; ++i)
          Character(1, 1)->Cmd<&CharacterInventory::CmdDropitem>(std::string("XB0"), -1, 1, engine::Vec3(1, 0, 1),
                                                                 engine::math::Identity());
      });
      devices_.Step(1);
      afterFrame();
    }
    devices_.Step(30);
  }
  // The axes lying in device d's world.
  int AxesLying(int d) {
    int n = 0;
    for (ItemData* item : devices_[d].FindObjectsOfType<ItemData>())
      n += item->gameObject().templateName() == Catalog(d)->GetPrefab(0)->name() && !item->pickedUp();
    return n;
  }
  CharacterInventory* Box(int d) {
    engine::GameObject* box = devices_[d].Find("Box");
    return box ? box->GetComponent<CharacterInventory>() : nullptr;
  }
  ItemData* SpawnOnHost(int index, int numtag, int num, engine::Vec3 at) {
    engine::World::Scope scope(devices_[0]);
    auto* copy = engine::Instantiate(*Catalog(0)->GetPrefab(index), at, engine::math::Identity());
    auto* item = copy->GetComponent<ItemData>();
    item->SetupDrop(numtag, num);
    EXPECT_TRUE(net(0).Spawn(*copy));
    return item;
  }
  template <class Fn>
  void On(int d, Fn&& fn) {
    engine::World::Scope scope(devices_[d]);
    fn();
  }

  support::TempFolder assets_{"vantor-items-online"};
  // Declared after assets_ because the options read its path, and members are built in order of
  // declaration. They are destroyed in reverse, so the worlds are gone before their folder is. It
  // starts with no devices, as SetUp must write the files first.
  support::Devices devices_{0, [this] {
                              support::DevicesOptions o;
                              o.assetsFolder = assets_.path();
                              return o;
                            }()};
};

// The server hands an item only to a character somebody plays: one that nobody owns (a scene's
// own) cannot receive it, so it stays lying on every device rather than vanishing.
TEST_F(ItemsOnline, AnItemNobodyCanReceiveStaysInTheWorldOnEveryDevice) {
  ItemData* wood = SpawnOnHost(5, 3, 5, {4, 0, 4});
  uint32_t id = engine::net::NetIdOf(&wood->gameObject());
  ASSERT_TRUE(devices_.StepUntil([&] { return net(1).FindLocalObject(id) && net(2).FindLocalObject(id); }, 120));
  game::CharacterSystem* keeper = nullptr;
  for (int d = 0; d < 3; ++d) On(d, [&] { net(d).RegisterPrefab(engine::LoadPrefab("templates/test/Keeper")); });
  On(0, [&] {
    // The server's own character, owned by no connection.
    keeper = engine::Instantiate(engine::LoadPrefab("templates/test/Keeper"))->GetComponent<game::CharacterSystem>();
    ASSERT_TRUE(net(0).Spawn(keeper->gameObject())) << devices_.Logs();
  });
  ASSERT_NE(keeper, nullptr);
  devices_.Step(5);
  On(0, [&] { wood->Pickup(keeper); });
  devices_.Step(30);
  for (int d = 0; d < 3; ++d) EXPECT_NE(net(d).FindLocalObject(id), nullptr) << "device " << d;
  EXPECT_TRUE(devices_[0].log().Contains("the character has no owner to receive it")) << devices_.Logs();
}

TEST_F(ItemsOnline, APickupOnTheHostReachesTheClientsInventoryOnce) {
  ItemData* wood = SpawnOnHost(5, 3, 5, {4, 0, 4});
  // The ID outlives the object, so its removal can still be checked once the wood pointer is no
  // longer valid.
  uint32_t id = engine::net::NetIdOf(&wood->gameObject());
  // Both clients must hold the object before it is picked up. Otherwise the later wait for its
  // disappearance could succeed without it ever having arrived.
  ASSERT_TRUE(devices_.StepUntil([&] { return net(1).FindLocalObject(id) && net(2).FindLocalObject(id); }, 120));
  On(0, [&] {
    for (int i = 0; i < 3; ++i) wood->Pickup(Character(0, 1));  // three pickups reach it in one frame
  });
  ASSERT_TRUE(devices_.StepUntil([&] { return !Character(1, 1)->Items.empty(); }, 120)) << devices_.Logs();
  ASSERT_TRUE(devices_.StepUntil([&] { return !net(1).FindLocalObject(id) && !net(2).FindLocalObject(id); }, 120));
  // Gives a second or third delivery time to arrive before the count is checked.
  devices_.Step(5);
  // The text has groups parted by "|", each with one entry per record: IDs, counts, tags and a
  // fourth number. One pickup of five with tag 3 gives "XB5", 5 and 3; three would not.
  EXPECT_EQ(Character(1, 1)->GetItemDataText(), "XB5,|5,|3,|-1,") << "given once, with its tag and count";
  EXPECT_TRUE(Character(0, 1)->Items.empty()) << "the list lives on the owning client only";
  EXPECT_TRUE(Character(2, 1)->Items.empty());
}

TEST_F(ItemsOnline, AnItemPickedUpIntoAFullInventoryIsDroppedBackAtTheFeet) {
  CharacterInventory* mine = Character(1, 1);
  On(1, [&] {
    mine->Limited = true;
    mine->LimitedSlot = 1;
    mine->SetItemsFromText("XB3,|1,|-1,|0,");
    mine->transform().SetPosition({7, 0, -3});
  });
  // The server's copy stands there too (the character's pose sync does that in the game): a drop
  // lands only near the character as the server sees it.
  On(0, [&] { Character(0, 1)->transform().SetPosition({7, 0, -3}); });
  ItemData* axe = SpawnOnHost(0, 11, 1, {1, 0, 1});
  uint32_t id = engine::net::NetIdOf(&axe->gameObject());
  ASSERT_TRUE(devices_.StepUntil([&] { return net(1).FindLocalObject(id) != nullptr; }, 120));
  On(0, [&] { axe->Pickup(Character(0, 1)); });
  ASSERT_TRUE(devices_.StepUntil(
      [&] {
        for (int d = 0; d < 3; ++d)
          if (net(d).FindLocalObject(id) || !WorldItem(d, 0)) return false;  // the picked one gone, another back
        return true;
      },
      240))
      << devices_.Logs();
  for (int d = 0; d < 3; ++d) {
    ItemData* back = WorldItem(d, 0);
    EXPECT_EQ(back->NumTag.get(), 11) << d;
    EXPECT_EQ(back->Quantity.get(), 1) << d;
    EXPECT_EQ(back->transform().position(), engine::Vec3(7, 0, -3)) << d;
  }
  EXPECT_EQ(mine->GetItemDataText(), "XB3,|1,|-1,|0,");
  EXPECT_TRUE(devices_[1].log().Contains("Inventory is full"));
}

TEST_F(ItemsOnline, ADropFromAClientAppearsOnEveryPeerWithWhatWasRemoved) {
  CharacterInventory* mine = Character(1, 1);
  On(1, [&] {
    // Two records, read down the groups: four "XB3" with tag 7 and nine "XB2" with tag -1.
    mine->SetItemsFromText("XB3,XB2,|4,9,|7,-1,|0,1,");
    mine->DropItem(Catalog(1)->GetItem(3), 10, 7);  // 10 asked of a record holding 4
  });
  // Checked without a step in between: the owner's list changes at once, before the server has
  // heard of the drop. The first entry of every group is gone.
  EXPECT_EQ(mine->GetItemDataText(), "XB2,|9,|-1,|1,");
  ASSERT_TRUE(devices_.StepUntil(
      [&] {
        for (int d = 0; d < 3; ++d)
          if (!WorldItem(d, 3)) return false;
        return true;
      },
      240))
      << devices_.Logs();
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(WorldItem(d, 3)->Quantity.get(), 4) << "device " << d << ": the units removed, not asked for";
    EXPECT_EQ(WorldItem(d, 3)->NumTag.get(), 7) << d;
    EXPECT_EQ(WorldItem(d, 3)->ItemID, "XB3") << d;
  }
}

TEST_F(ItemsOnline, ADropWithAnUnnormalisedRotationAppearsEverywhereNormalised) {
  On(1, [&] {
    // Sent as a bare command, as DropItem would not produce such a rotation on request. Its length
    // is 2, so its dot product with itself is 4; the check below wants 1 on every device.
    Character(1, 1)->Cmd<&CharacterInventory::CmdDropitem>(std::string("XB3"), -1, 2, engine::Vec3(1, 0, 1),
                                                           engine::Quat(2, 0, 0, 0));
  });
  ASSERT_TRUE(devices_.StepUntil(
      [&] {
        for (int d = 0; d < 3; ++d)
          if (!WorldItem(d, 3)) return false;
        return true;
      },
      240))
      << devices_.Logs();
  for (int d = 0; d < 3; ++d) {
    engine::Quat q = WorldItem(d, 3)->transform().rotation();
    EXPECT_NEAR(glm::dot(q, q), 1.f, 1e-5f) << d;
  }
}

TEST_F(ItemsOnline, StickerTextAndCounterReachTheOtherPeers) {
  CharacterInventory* mine = Character(1, 1);
  On(1, [&] {
    mine->SetItemsFromText("XB7,|1,|-1,|0,");
    mine->EquipItemByCollector(mine->Items[0]);
    // The sticker text holds one catalog index per sticker in their order, -1 for an empty one. A
    // rifle on the Grip therefore reads "-1,7,-1,".
    mine->UpdateSticker(mine->GenStickerTextData());
  });
  EXPECT_EQ(mine->StickerTextData.get(), "-1,7,-1,");
  // Taken before any step, so it is the owner's counter as it stood when the text was published.
  int count = mine->UpdateCount;
  ASSERT_TRUE(devices_.StepUntil(
      [&] { return Character(0, 1)->StickerTextData.get() == "-1,7,-1," && Character(2, 1)->StickerTextData.get() == "-1,7,-1,"; },
      240))
      << devices_.Logs();
  // The wait ends when the text has arrived; these steps let the counter on device 2 settle on the
  // server's value.
  devices_.Step(3);
  // The server takes the owner's counter with the text (its own copy re-attaching the models
  // counts on from there), and every client follows the server's.
  int onServer = Character(0, 1)->UpdateCount.get();
  EXPECT_GE(onServer, count);
  EXPECT_EQ(Character(2, 1)->UpdateCount.get(), onServer);
  // Sticker 1 is Grip. Seeing the model there shows that the third device rebuilt it from the text
  // alone, as the inventory list itself stays with the owner.
  game::ItemSticker* grip = Character(2, 1)->itemStickers[1].get();
  ASSERT_NE(grip, nullptr);
  EXPECT_EQ(grip->ItemIndex, 7);
  ASSERT_EQ(grip->gameObject().childCount(), 1u) << "the other client shows the rifle on the body";
  EXPECT_EQ(grip->gameObject().GetChild(0)->name(), "RifleModel");

  // Changes that leave the stickers alone publish nothing new.
  On(1, [&] { mine->AddItemByIndex(2, 5, -1); });
  // Long enough for an unwanted update to reach the server and the other client.
  devices_.Step(10);
  EXPECT_EQ(Character(0, 1)->UpdateCount.get(), onServer) << "unchanged stickers: no new counter on the server";
  EXPECT_EQ(Character(2, 1)->UpdateCount.get(), onServer);
}

TEST_F(ItemsOnline, TradeCommandsActOnTheServersBoxAndRefuseWhatDoesNotHoldUp) {
  CharacterInventory* onServer = Character(0, 1);
  On(0, [&] {
    onServer->PeerTrade = Box(0);
    Box(0)->PeerTrade = onServer;
  });
  CharacterInventory* mine = Character(1, 1);
  auto send = [&](auto&& fn) {
    On(1, fn);
    devices_.Step(4);
  };
  struct Case {
    const char* what;
    std::function<void()> command;
    const char* boxAfter;
    const char* logLine;
  } cases[] = {
      {"add", [&] { mine->Cmd<&CharacterInventory::CmdAddItemSync>(std::string("XB3"), 4, 2, -1); },
       "XB3,|4,|2,|-1,", "***Reciev Trad from XB3"},
      {"add no units", [&] { mine->Cmd<&CharacterInventory::CmdAddItemSync>(std::string("XB3"), 0, 2, -1); },
       "XB3,|4,|2,|-1,", "refused: count 0"},
      {"add an unknown item", [&] { mine->Cmd<&CharacterInventory::CmdAddItemSync>(std::string("XB99"), 1, 2, -1); },
       "XB3,|4,|2,|-1,", "Trade of XB99 refused: not in the catalog"},
      {"remove past the end", [&] { mine->Cmd<&CharacterInventory::CmdRemoveItemSync>(1, 1); }, "XB3,|4,|2,|-1,",
       "no record at position 1"},
      {"remove at -1", [&] { mine->Cmd<&CharacterInventory::CmdRemoveItemSync>(-1, 1); }, "XB3,|4,|2,|-1,",
       "no record at position -1"},
      {"remove no units", [&] { mine->Cmd<&CharacterInventory::CmdRemoveItemSync>(0, -3); }, "XB3,|4,|2,|-1,",
       "refused: count -3"},
      {"remove", [&] { mine->Cmd<&CharacterInventory::CmdRemoveItemSync>(0, 3); }, "XB3,|1,|2,|-1,",
       "Remove Box index 0"},
      {"drop no units", [&] {
         mine->Cmd<&CharacterInventory::CmdDropitem>(std::string("XB3"), -1, 0, engine::Vec3(0), engine::math::Identity());
       },
       "XB3,|1,|2,|-1,", "Drop of XB3 refused: count 0"},
      {"drop an unknown item", [&] {
         mine->Cmd<&CharacterInventory::CmdDropitem>(std::string("XB"), -1, 2, engine::Vec3(0), engine::math::Identity());
       },
       "XB3,|1,|2,|-1,", "Drop of XB refused: not in the catalog"},
      {"drop at a position that is not a number", [&] {
         mine->Cmd<&CharacterInventory::CmdDropitem>(std::string("XB3"), -1, 2, engine::Vec3(NAN, 0, 0),
                                                      engine::math::Identity());
       },
       "XB3,|1,|2,|-1,", "Drop of XB3 refused: not a usable pose"},
      {"drop with an infinite rotation", [&] {
         mine->Cmd<&CharacterInventory::CmdDropitem>(std::string("XB3"), -1, 2, engine::Vec3(0),
                                                      engine::Quat(INFINITY, 0, 0, 0));
       },
       "XB3,|1,|2,|-1,", "Drop of XB3 refused: not a usable pose"},
      {"drop with a zero rotation", [&] {
         mine->Cmd<&CharacterInventory::CmdDropitem>(std::string("XB3"), -1, 2, engine::Vec3(0), engine::Quat(0, 0, 0, 0));
       },
       "XB3,|1,|2,|-1,", "Drop of XB3 refused: not a usable pose"},
      {"drop far from the character", [&] {
         mine->Cmd<&CharacterInventory::CmdDropitem>(std::string("XB3"), -1, 2, engine::Vec3(50, 0, 0),
                                                      engine::math::Identity());
       },
       "XB3,|1,|2,|-1,", "Drop of XB3 refused: 50.000000 units from Survivor"},
      {"drop just past the reach", [&] {
         mine->Cmd<&CharacterInventory::CmdDropitem>(std::string("XB3"), -1, 2, engine::Vec3(0, 0, 5.1f),
                                                      engine::math::Identity());
       },
       "XB3,|1,|2,|-1,", "Drop of XB3 refused: 5.100000 units from Survivor"},
      {"drop more units than a list holds", [&] {
         mine->Cmd<&CharacterInventory::CmdDropitem>(std::string("XB3"), -1, 1001, engine::Vec3(0),
                                                      engine::math::Identity());
       },
       "XB3,|1,|2,|-1,", "Drop of XB3 refused: 1001 units, more than 1000"},
  };
  for (const Case& k : cases) {
    devices_[0].log().Clear();
    send(k.command);
    EXPECT_EQ(Box(0)->GetItemDataText(), k.boxAfter) << k.what;
    EXPECT_TRUE(devices_[0].log().Contains(k.logLine)) << k.what << "\n" << devices_.Logs();
  }
  EXPECT_EQ(WorldItem(0, 3), nullptr) << "no refused drop put anything on the ground";
  ASSERT_NE(Character(1, 1), nullptr) << "the clients are still connected\n" << devices_.Logs();
  ASSERT_NE(Character(2, 1), nullptr) << devices_.Logs();

  // Nor is the host player's own inventory a box a client may trade with.
  On(0, [&] {
    onServer->PeerTrade = Character(0, 0);
    Character(0, 0)->SetItemsFromText("XB2,|5,|-1,|0,");
  });
  devices_[0].log().Clear();
  send([&] { mine->Cmd<&CharacterInventory::CmdAddItemSync>(std::string("XB3"), 1, -1, -1); });
  send([&] { mine->Cmd<&CharacterInventory::CmdRemoveItemSync>(0, 5); });
  EXPECT_EQ(devices_[0].log().Count("is the host player's own inventory"), 2u) << devices_.Logs();
  EXPECT_EQ(Character(0, 0)->GetItemDataText(), "XB2,|5,|-1,|0,");

  // A trade peer that is another player's character lives on that player's device.
  On(0, [&] { onServer->PeerTrade = Character(0, 2); });
  devices_[0].log().Clear();
  send([&] { mine->Cmd<&CharacterInventory::CmdAddItemSync>(std::string("XB3"), 1, -1, -1); });
  EXPECT_TRUE(devices_[0].log().Contains("lives on another device")) << devices_.Logs();
  EXPECT_TRUE(Character(0, 2)->Items.empty());
  On(0, [&] { onServer->PeerTrade = nullptr; });
  send([&] { mine->Cmd<&CharacterInventory::CmdRemoveItemSync>(0, 1); });
  EXPECT_TRUE(devices_[0].log().Contains("CmdRemoveItemSync of Survivor refused: no trade peer"));
  EXPECT_EQ(Box(0)->GetItemDataText(), "XB3,|1,|2,|-1,");
}

// The dropping client cuts a drop to what the server accepts: a big stack drops the most a drop
// carries and keeps the rest in the list, where a refused drop would have lost it all.
TEST_F(ItemsOnline, ADropOfABigStackDropsTheMostADropCarriesAndKeepsTheRest) {
  CharacterInventory* mine = Character(1, 1);
  On(1, [&] {
    mine->SetItemsFromText("XB5,|4500,|-1,|0,");
    mine->DropItem(Catalog(1)->GetItem(5), 4500, -1);
  });
  EXPECT_EQ(mine->GetItemDataText(), "XB5,|3500,|-1,|0,");
  ASSERT_TRUE(devices_.StepUntil([&] { return WorldItem(0, 5) && WorldItem(2, 5); }, 240)) << devices_.Logs();
  EXPECT_EQ(WorldItem(2, 5)->Quantity.get(), CharacterInventory::kMaxDropUnits);
}

// The level holds at most the catalog's MaxWorldItems drops: the oldest drop goes, for every
// peer, and what the scene placed stays.
TEST_F(ItemsOnline, ADropPastTheCapDespawnsTheOldestDropOnEveryPeer) {
  EXPECT_EQ(Catalog(0)->MaxWorldItems, 500) << "the default";
  On(0, [&] { Catalog(0)->MaxWorldItems = 5; });
  std::vector<uint32_t> ids;
  for (int i = 0; i < 8; ++i) {
    On(0, [&] {
      Character(0, 0)->CmdDropitem("XB0", i, 1, engine::Vec3(0), engine::math::Identity());
      ItemData* newest = nullptr;
      for (ItemData* item : devices_[0].FindObjectsOfType<ItemData>())
        if (item->NumTag.get() == i && !item->pickedUp()) newest = item;
      ASSERT_NE(newest, nullptr) << i;
      ids.push_back(engine::net::NetIdOf(&newest->gameObject()));
    });
    devices_.Step(1);
  }
  ASSERT_EQ(ids.size(), 8u);
  auto lying = [&](int d) {
    int n = 0;
    for (uint32_t id : ids) n += net(d).FindLocalObject(id) != nullptr;
    return n;
  };
  ASSERT_TRUE(devices_.StepUntil([&] { return lying(0) == 5 && lying(1) == 5 && lying(2) == 5; }, 240))
      << devices_.Logs();
  for (int d = 0; d < 3; ++d) {
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(net(d).FindLocalObject(ids[i]), nullptr) << "device " << d << " drop " << i;
    for (size_t i = 3; i < 8; ++i) EXPECT_NE(net(d).FindLocalObject(ids[i]), nullptr) << "device " << d << " drop " << i;
    EXPECT_NE(WorldItem(d, 4), nullptr) << "device " << d << ": the scene's own item stays";
  }
  EXPECT_EQ(Catalog(0)->DroppedItemCount(), 5);
  EXPECT_TRUE(devices_[0].log().Contains("World items: the oldest drop, Axe, despawned to keep 5 drops lying"));
}

// A client flooding the server with drops leaves at most the cap lying on any peer, and the other
// player still plays: connected, and its own drop lands everywhere.
TEST_F(ItemsOnline, AThousandDropsFromAClientLeaveAtMostTheCapAndTheOthersPlaying) {
  const int cap = Catalog(0)->MaxWorldItems;
  DropAThousandAxesFromClient1();
  for (int d = 0; d < 3; ++d) EXPECT_LE(AxesLying(d), cap) << "device " << d;
  EXPECT_LE(Catalog(0)->DroppedItemCount(), cap);

  ASSERT_NE(Character(2, 2), nullptr) << "the other client is still connected\n" << devices_.Logs();
  On(2, [&] {
    Character(2, 2)->SetItemsFromText("XB8,|3,|-1,|0,");
    Character(2, 2)->DropItem(Catalog(2)->GetItem(8), 3, -1);
  });
  ASSERT_TRUE(devices_.StepUntil([&] { return WorldItem(0, 8) && WorldItem(1, 8) && WorldItem(2, 8); }, 240))
      << devices_.Logs();
  for (int d = 0; d < 3; ++d) EXPECT_LE(AxesLying(d), cap) << "device " << d;
}

// Without the drop rate the whole flood reaches the server: the cap alone keeps the level to its
// drops, the bytes waiting for any connection stay those of a few frames' spawns, and the other
// player plays on.
class ItemsOnlineWithoutADropRate : public ItemsOnline {
 protected:
  void BeforeHosting(engine::SettingsStore& settings) override {
    settings.SetInt("net_rate_drop", 100000);
    settings.SetInt("net_burst_drop", 100000);
  }
};

TEST_F(ItemsOnlineWithoutADropRate, AThousandDropsInTenFramesLeaveTheCapAndTheOthersPlaying) {
  ASSERT_EQ(net(0).limits().rates.at("drop").perSecond, 100000.f);
  const int cap = Catalog(0)->MaxWorldItems;
  const int other = net(2).connectionId();
  size_t mostQueued = 0;
  DropAThousandAxesFromClient1([&] {
    for (int c : net(0).Connections()) mostQueued = std::max(mostQueued, net(0).QueuedBytes(c));
  });
  EXPECT_EQ(net(0).stats().commandsOverRate, 0u) << "every drop reached the server";
  EXPECT_EQ(Catalog(0)->DroppedItemCount(), cap);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(AxesLying(d), cap) << "device " << d;
  EXPECT_LT(mostQueued, 64u * 1024) << "the most bytes waiting for any connection";
  EXPECT_EQ(net(0).stats().closedForQueue, 0u);
  EXPECT_EQ(net(0).stats().closedForFlood, 0u);

  ASSERT_TRUE(net(2).clientConnected()) << devices_.Logs();
  const std::vector<int> connections = net(0).Connections();
  EXPECT_EQ(std::count(connections.begin(), connections.end(), other), 1) << "the other player is still in";
  On(2, [&] {
    Character(2, 2)->SetItemsFromText("XB8,|3,|-1,|0,");
    Character(2, 2)->DropItem(Catalog(2)->GetItem(8), 3, -1);
  });
  ASSERT_TRUE(devices_.StepUntil([&] { return WorldItem(0, 8) && WorldItem(1, 8) && WorldItem(2, 8); }, 240))
      << devices_.Logs();
}

}  // namespace

namespace {

// A client crafts on its own device, against its own list: the result arrives in that list, and
// a result its full list has no room for lands at its feet on every peer through the server.
TEST_F(ItemsOnline, AClientsCraftFillsItsOwnListAndAResultWithoutRoomLandsAtItsFeetEverywhere) {
  struct Case {
    const char* what;
    int slots;          // the client's slot limit (0: none)
    const char* after;  // the client's list once the craft completed
    int lyingBeans;     // beans lying on each device afterwards
  };
  const Case cases[] = {
      {"room in the list", 0, "XB5,XB2,XB3,|3,1,3,|-1,-1,-1,|-1,-1,-1,", 0},
      {"a full list", 2, "XB5,XB2,|3,1,|-1,-1,|-1,-1,", 3},
  };
  for (const Case& k : cases) {
    On(1, [&] {
      CharacterInventory* mine = Character(1, 1);
      mine->Limited = k.slots > 0;
      mine->LimitedSlot = k.slots;
      mine->SetItemsFromText("XB5,XB2,|5,1,|-1,-1,|-1,-1,");
      auto* crafter = devices_[1].FindObjectOfType<game::ItemCrafterManager>();
      crafter->CraftSelected(crafter->ItemCraftList.at(0));
      ASSERT_TRUE(crafter->Craft(mine)) << k.what;
    });
    ASSERT_TRUE(devices_.StepUntil([&] { return !devices_[1].FindObjectOfType<game::ItemCrafterManager>()->crafting; },
                                   120))
        << k.what;
    devices_.Step(20);
    On(1, [&] { EXPECT_EQ(Character(1, 1)->GetItemDataText(), k.after) << k.what; });
    for (int d = 0; d < 3; ++d) {
      ItemData* beans = WorldItem(d, 3);
      EXPECT_EQ(beans ? beans->Quantity.get() : 0, k.lyingBeans) << k.what << " on device " << d;
    }
    EXPECT_EQ(devices_[0].FindObjectOfType<game::ItemCrafterManager>()->crafting, false)
        << "the host's crafter is its own";
  }
}

}  // namespace
