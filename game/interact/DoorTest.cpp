// Doors, triggers and links on a host and a client. A door toggles on the server only, once per
// cooldown, and every peer follows; a locked door opens only for a character the server knows
// to carry its key; a trigger shows its prompt while looked at and forgets a user who walked
// away; a link opens on the picking player's own device, and only a web address authored there.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/net/NetworkIdentity.h"
#include "game/characters/CharacterSystem.h"
#include "game/hub/HubSystem.h"
#include "game/interact/DoorFrame.h"
#include "game/interact/DoorOpener.h"
#include "game/interact/LinkActive.h"
#include "game/interact/ObjectTrigger.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemManager.h"
#include "game/save/PlayerSave.h"
#include "game/world/SystemBrowser.h"
#include "game/world/url.h"
#include "tests/support/GameFixture.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// The records the host keeps, as far as a door asks them: one inventory text for everyone.
class KeyRecords : public game::PlayerSave {
 public:
  std::string text;
  std::string StoredItemText(game::CharacterSystem&) override { return text; }
};

// A door as the level authors it: hinge at `x`, 5 units ahead, the leaf 2 units wide.
std::string Door(const std::string& name, float x, const std::string& key) {
  return R"(, {"name": ")" + name + R"(", "position": [)" + std::to_string(x) + R"(, 0, 5], "components": [
      {"type": "NetworkIdentity"}, {"type": "DoorFrame", "DoorKey": ")" + key + R"("},
      {"type": "Animator", "Controller": "animators/Door"}],
     "children": [{"name": "Hinge", "children": [{"name": "Leaf", "position": [1, 1.2, 0], "scale": [1.96, 2.4, 0.08],
       "components": [{"type": "BoxCollider"}, {"type": "DoorOpener"}]}]}]})";
}

support::GameDevicesOptions DoorOptions() {
  support::GameDevicesOptions o;
  o.count = 2;
  o.extraAssets = {
      {"scenes/doorway.json",
       std::string(R"({"objects": [
    {"name": "VantorManager", "components": [{"type": "VantorManager", "GameKeyVersion": "first_build"}]},
    {"name": "ItemManager", "template": "templates/items/ItemManager"},
    {"name": "Ground", "position": [0, -0.5, 0], "scale": [200, 1, 200], "components": [{"type": "BoxCollider"}]})") +
           Door("FrontDoor", 0, "") + Door("LockedDoor", 10, "Store Key") + "]}"},
      {"templates/test/Keeper.json", R"({"name": "Keeper", "tag": "Player", "components": [
      {"type": "NetworkIdentity"}, {"type": "CharacterSystem"}, {"type": "CharacterInventory"}, {"type": "FPSRayActive"}]})"},
      {"templates/test/Flyer.json", R"({"name": "Flyer", "components": [
      {"type": "NetworkIdentity"}, {"type": "LinkActive", "ItemName": "Flyer", "Link": "https://vantor.games/news"},
      {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}]})"},
  };
  return o;
}

enum class Owner { Server, Host, Client };

class Doors : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* t : {"templates/test/Keeper", "templates/test/Flyer"}) game.RegisterSpawnable(t);
    game.StartGame(0, "doorway", game::VantorGameType::HostLan);
    ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0, "doorway"); }, 300)) << game.Logs();
    game.StartGame(1, "doorway", game::VantorGameType::Connect);
    ASSERT_TRUE(game.StepUntil([&] { return game.InGame(1, "doorway"); }, 300)) << game.Logs();
    game.On(0, [&] {
      records = engine::CreateObject("Records")->AddComponent<KeyRecords>();
      game::HubSystem::Of(game[0]).playerSave = records;
    });
    opened.clear();
    game::SetBrowserOpener([this](const std::string& address) {
      opened.push_back({engine::World::current(), address});
      return true;
    });
  }
  void TearDown() override { game::SetBrowserOpener({}); }

  game::DoorFrame* DoorOn(int device, const std::string& name) {
    return game.On(device, [&] {
      GameObject* o = engine::Find(name);
      return o ? o->GetComponent<game::DoorFrame>() : nullptr;
    });
  }
  bool OpenOn(int device, const std::string& name) { return DoorOn(device, name)->IsOpen.get(); }
  // A character standing 1.5 units before the leaf of the door whose hinge is at x, played by
  // `owner`; its network ID.
  uint32_t Keeper(Owner owner, float x) {
    return game.On(0, [&] {
      Vec3 at{x + 1, 0, 3.5f};
      engine::Prefab keeper = engine::LoadPrefab("templates/test/Keeper");
      GameObject* made = nullptr;
      if (owner == Owner::Server) {
        made = game.network(0)->RequestSpawnObject(keeper, at, engine::math::Identity());
      } else {
        made = engine::Instantiate(keeper, at, engine::math::Identity());
        int connection = owner == Owner::Host ? 0 : game.net(1).connectionId();
        if (!game.net(0).ReplacePlayerForConnection(connection, *made)) made = nullptr;
      }
      return made ? engine::net::NetIdOf(made) : 0u;
    });
  }
  game::CharacterSystem* Character(int device, uint32_t id) {
    auto* identity = game.net(device).FindLocalObject(id);
    return identity ? identity->gameObject().GetComponent<game::CharacterSystem>() : nullptr;
  }
  bool Everywhere(uint32_t id) { return Character(0, id) && Character(1, id); }
  // The character uses what is before it (or what it looks at), from the device that plays it.
  void Use(int device, uint32_t id, std::optional<Vec3> lookAt = std::nullopt) {
    game.On(device, [&] {
      game::CharacterSystem* c = Character(device, id);
      ASSERT_NE(c, nullptr);
      Vec3 eye = c->transform().position() + Vec3(0, 1.2f, 0);
      c->Interactive(eye, lookAt ? glm::normalize(*lookAt - eye) : Vec3(0, 0, 1));
    });
  }
  void GiveKey(int device, uint32_t id) {
    game.On(device, [&] {
      game::ItemManager* catalog = game::Vantor::itemManager();
      ASSERT_NE(catalog, nullptr);
      int key = catalog->GetIndexByName("Store Key");
      ASSERT_GE(key, 0) << "the catalog lists the store's key";
      ASSERT_TRUE(Character(device, id)->inventory->AddItemByIndex(key, 1, -1));
    });
  }
  void Seconds(float s) { game.devices().Step(int(s * 60 + 0.5f)); }

  support::GameDevices game{DoorOptions()};
  KeyRecords* records = nullptr;
  struct Opened {
    engine::World* device;
    std::string address;
  };
  std::vector<Opened> opened;
};

TEST_F(Doors, ADoorTogglesOncePerCooldownAndSwingsOnItsHinge) {
  struct Case {
    float gap;
    bool openAfter;  // after two uses `gap` seconds apart
  };
  for (const Case& c : {Case{0.3f, true}, Case{0.6f, false}}) {
    SCOPED_TRACE(testing::Message() << "uses " << c.gap << " s apart");
    game::DoorFrame* door = DoorOn(0, "FrontDoor");
    game.On(0, [&] { door->AccessDoor(""); });
    ASSERT_TRUE(door->IsOpen.get());
    Seconds(c.gap);
    game.On(0, [&] { door->AccessDoor(""); });
    EXPECT_EQ(door->IsOpen.get(), c.openAfter);
    Seconds(1.5f);
    ASSERT_TRUE(game.StepUntil([&] { return OpenOn(1, "FrontDoor") == c.openAfter; }, 60));
    for (int device = 0; device < 2; ++device) {
      game.On(device, [&] {
        GameObject* root = engine::Find("FrontDoor");
        EXPECT_EQ(root->GetComponent<engine::Animator>()->GetBool("IsOpen"), c.openAfter) << "device " << device;
        float swung = engine::math::Angle(root->Find("Hinge")->transform().localRotation(),
                                          engine::math::Euler(0, c.openAfter ? -90.f : 0.f, 0));
        EXPECT_LT(swung, 2.f) << "device " << device << ": the hinge has come to rest";
      });
    }
    if (door->IsOpen.get()) {  // shut it again for the next case
      Seconds(1);
      game.On(0, [&] { door->AccessDoor(""); });
      Seconds(1.5f);
    }
  }
  // A wrong key changes nothing.
  game::DoorFrame* locked = DoorOn(0, "LockedDoor");
  game.On(0, [&] { locked->AccessDoor("Wrong Key"); });
  EXPECT_FALSE(locked->IsOpen.get());
}

TEST_F(Doors, ALockedDoorOpensOnlyForAKeyTheServerKnowsOf) {
  struct Case {
    const char* what;
    Owner owner;
    bool keyInServersList;    // the list the server keeps for the character (its own players)
    bool keyInRecord;         // the record the server keeps for a client's player
    bool keyOnClient;         // what the client's own list holds (the server cannot see it)
    bool opens;
  };
  const std::vector<Case> cases = {
      {"the host's player with the key", Owner::Host, true, false, false, true},
      {"the host's player without", Owner::Host, false, false, false, false},
      {"a client's player whose record holds the key", Owner::Client, false, true, true, true},
      {"a client's player claiming a key its record lacks", Owner::Client, false, false, true, false},
      {"a character of the server's with the key", Owner::Server, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t id = Keeper(c.owner, 10);
    ASSERT_NE(id, 0u) << game.Logs();
    ASSERT_TRUE(game.StepUntil([&] { return Everywhere(id); }, 120));
    if (c.keyInServersList) GiveKey(0, id);
    if (c.keyOnClient) GiveKey(1, id);
    records->text = c.keyInRecord ? "XB23,|1,|-1,|0," : "XB7,|2,|-1,|0,";
    int user = c.owner == Owner::Client ? 1 : 0;
    if (c.owner == Owner::Server)
      game.On(0, [&] { DoorOn(0, "LockedDoor")->Access(Character(0, id)); });
    else
      Use(user, id);
    Seconds(0.3f);
    EXPECT_EQ(OpenOn(0, "LockedDoor"), c.opens);
    EXPECT_EQ(OpenOn(1, "LockedDoor"), c.opens);
    if (!c.opens) {
      EXPECT_TRUE(game[0].log().Contains("Door LockedDoor stays locked"));
    }
    Seconds(0.6f);  // past the cooldown: shut it again for the next case
    if (OpenOn(0, "LockedDoor")) game.On(0, [&] { DoorOn(0, "LockedDoor")->AccessDoor("Store Key"); });
    game.On(0, [&] { game.net(0).Destroy(Character(0, id)->gameObject()); });
    Seconds(1);
  }
}

TEST_F(Doors, AClientsCharacterOpensADoorForEveryPeerAndOnlyTheServerChangesIt) {
  uint32_t id = Keeper(Owner::Client, 0);
  ASSERT_TRUE(game.StepUntil([&] { return Everywhere(id); }, 120));
  Use(1, id);
  ASSERT_TRUE(game.StepUntil([&] { return OpenOn(0, "FrontDoor") && OpenOn(1, "FrontDoor"); }, 60)) << game.Logs();
  EXPECT_TRUE(game.On(1, [] { return engine::Find("FrontDoor")->GetComponent<engine::Animator>()->GetBool("IsOpen"); }));
  // The door remembers who used it, on the server where the use arrived.
  auto* opener = game.On(0, [] { return engine::Find("FrontDoor/Hinge/Leaf")->GetComponent<game::DoorOpener>(); });
  EXPECT_EQ(opener->user(), Character(0, id));

  // A client's own copy does not change the door, whoever asks it to.
  Seconds(1);
  game.On(1, [&] { DoorOn(1, "FrontDoor")->AccessDoor(""); });
  Seconds(0.5f);
  EXPECT_TRUE(OpenOn(0, "FrontDoor"));
  EXPECT_TRUE(OpenOn(1, "FrontDoor"));

  // And the character's next use, at the leaf standing open, shuts it for everyone.
  Use(1, id, Vec3(0, 1.2f, 6));
  ASSERT_TRUE(game.StepUntil([&] { return !OpenOn(0, "FrontDoor") && !OpenOn(1, "FrontDoor"); }, 60));
}

TEST_F(Doors, ATriggerShowsItsPromptWhileLookedAtAndForgetsAUserWhoWalkedAway) {
  struct Case {
    const char* what;
    Vec3 offset;
    Vec3 walkTo;  // where the user goes after the use, the trigger standing at the origin
    bool remembered;
  };
  const std::vector<Case> cases = {
      {"still near", {0, 0, 0}, {1.9f, 0, 0}, true},
      {"walked away", {0, 0, 0}, {2.1f, 0, 0}, false},
      {"near once the offset is added", {0, 0, -1}, {0, 0, 2.5f}, true},
      {"away once the offset is added", {0, 0, 1}, {0, 0, 1.5f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto made = game.On(0, [&] {
      GameObject* o = engine::CreateObject("Sign");
      auto* t = o->AddComponent<game::ObjectTrigger>();
      t->Offset = c.offset;
      auto* u = engine::CreateObject("Reader")->AddComponent<game::CharacterSystem>();
      return std::pair{t, u};
    });
    game::ObjectTrigger* trigger = made.first;
    game::CharacterSystem* user = made.second;
    game.On(0, [&] {
      trigger->GetInfo();
      trigger->Pickup(user);
    });
    EXPECT_TRUE(trigger->showInfo());
    game.devices().Step(3);
    EXPECT_FALSE(trigger->showInfo()) << "the prompt goes once nobody looks";
    EXPECT_EQ(trigger->user(), user);
    game.On(0, [&] { user->transform().SetPosition(c.walkTo); });
    game.devices().Step(2);
    EXPECT_EQ(trigger->user() != nullptr, c.remembered);
    game.On(0, [&] {
      engine::Destroy(&trigger->gameObject());
      engine::Destroy(&user->gameObject());
    });
  }
}

TEST(WebAddresses, OnlyPlainWebAddressesOpen) {
  struct Case {
    const char* address;
    bool web;
  };
  for (const Case& c : {Case{"https://vantor.games/", true}, Case{"http://example.org/a?b=c", true},
                        Case{"https://", false}, Case{"https:///etc/passwd", false}, Case{"file:///etc/passwd", false},
                        Case{"javascript:alert(1)", false}, Case{"ftp://example.org", false},
                        Case{"https://example.org/ --new-window", false}, Case{"https://a.org/\nrm -rf /", false},
                        Case{"-https://a.org", false}, Case{"", false}, Case{"https://a.org/\x7f", false}}) {
    EXPECT_EQ(game::IsWebAddress(c.address), c.web) << c.address;
  }
}

TEST_F(Doors, ALinkOpensOnThePickersOwnDeviceWithTheAddressAuthoredThere) {
  uint32_t id = Keeper(Owner::Client, 20);
  ASSERT_TRUE(game.StepUntil([&] { return Everywhere(id); }, 120));
  uint32_t flyer = game.On(0, [&] {
    GameObject* o = game.network(0)->RequestSpawnObject(engine::LoadPrefab("templates/test/Flyer"), {21, 1.2f, 4},
                                                        engine::math::Identity());
    // What the server's copy holds never reaches the player's browser.
    o->GetComponent<game::LinkActive>()->Link = "https://elsewhere.example/";
    return engine::net::NetIdOf(o);
  });
  ASSERT_TRUE(game.StepUntil([&] { return game.net(1).FindLocalObject(flyer) != nullptr; }, 120));
  Use(1, id);
  Seconds(0.5f);
  ASSERT_EQ(opened.size(), 1u) << game.Logs();
  EXPECT_EQ(opened[0].device, &game[1]) << "on the picking player's device, not the server";
  EXPECT_EQ(opened[0].address, "https://vantor.games/news");
  // Used again (it is not in the catalog, so it stays lying): the link does not open twice.
  Seconds(1.5f);
  Use(1, id);
  Seconds(0.5f);
  EXPECT_EQ(opened.size(), 1u);

  // A link authored as something other than a web address never reaches the browser.
  game.On(1, [&] {
    auto* button = engine::CreateObject("Button")->AddComponent<game::url>();
    button->URL = "file:///etc/passwd";
    button->AbrirURL();
    button->URL = "https://vantor.games/help";
    button->AbrirURL();
  });
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].address, "https://vantor.games/help");
  EXPECT_TRUE(game[1].log().Contains("Link refused: 'file:///etc/passwd' is not a web address"));
}

}  // namespace
