// The area spawners on a hosting device: where they put things (the spawner's scale is its
// area, whole units, on the ground, upright), how many (their limits, their intervals), when
// (a player near), and what they forget (dead or gone enemies, taken pickups). Then a host and a
// client: what the server spawns is there on the client too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/net/NetworkIdentity.h"
#include "game/ai/EnemySpawner.h"
#include "game/ai/ItemSpawner.h"
#include "game/ai/ObjectSpawn.h"
#include "game/ai/ObjectsSpawner.h"
#include "game/combat/DamageManager.h"
#include "game/world/SpawnArea.h"
#include "tests/support/GameFixture.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// Takes the identity an ObjectSpawn hands its copy.
class IdentityProbe : public engine::Component {
 public:
  std::string id, uid;
  // Counts both messages together, so a test can tell that each arrived once and not just that the
  // last value was right.
  int messages = 0;
  void SetItemID(const std::string& v) {
    id = v;
    ++messages;
  }
  void SetItemUID(const std::string& v) {
    uid = v;
    ++messages;
  }
  static void Describe(engine::ClassBuilder<IdentityProbe>& c) {
    c.Message("SetItemID", &IdentityProbe::SetItemID);
    c.Message("SetItemUID", &IdentityProbe::SetItemUID);
  }
};
// Registered by type name so that the Marked template's JSON can ask for it.
VANTOR_COMPONENT(IdentityProbe, engine::Component);

// A flat ground whose top is y = 0 over ±200 units.
const char* kGround =
    R"({"name": "Ground", "tag": "Scene", "position": [0, -0.5, 0], "scale": [400, 1, 400], "components": [{"type": "BoxCollider"}]})";

// The extra text is pasted straight after the ground inside the objects array, so it must begin
// with a comma, as the spawnnet level's does.
std::string Level(const std::string& more = "") {
  return std::string(R"({"objects": [
    {"name": "VantorManager", "components": [{"type": "VantorManager", "GameKeyVersion": "first_build"}]},
    {"name": "ItemManager", "template": "templates/items/ItemManager"},
    )") + kGround + more + "]}";
}

// The fields are raw JSON members pasted after the ItemSpawner's type, so they carry no outer
// braces and no trailing comma.
std::string Shelf(const std::string& name, const std::string& fields) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "NetworkIdentity"}, {"type": "ItemSpawner", )" + fields +
         "}]}";
}

// Every template and level here lives in memory. Walker has just enough to be an enemy the tests
// can kill: a network identity and a DamageManager for its HP.
support::GameDevicesOptions YardOptions(int count) {
  support::GameDevicesOptions o;
  o.count = count;
  o.extraAssets = {
      {"scenes/spawnyard.json", Level()},
      {"templates/test/Walker.json",
       R"({"name": "Walker", "components": [{"type": "NetworkIdentity"}, {"type": "DamageManager"}]})"},
      {"templates/test/Marked.json", R"({"name": "Marked", "components": [{"type": "IdentityProbe"}]})"},
      {"templates/test/FoodShelf.json",
       Shelf("FoodShelf", R"("Item": ["templates/items/CannedFood", "templates/items/WaterBottle"], "ItemMax": 2,
                           "timeSpawn": 5)")},
      {"templates/test/EmptyShelf.json", Shelf("EmptyShelf", R"("Item": [], "timeSpawn": 1)")},
      {"templates/test/LateShelf.json",
       Shelf("LateShelf", R"("Item": ["templates/items/Wood"], "SpawnOnStart": false, "timeSpawn": 2)")},
      {"scenes/spawnnet.json",
       Level(R"(,
    {"name": "Dead", "position": [0, 5, 30], "scale": [6, 1, 6], "components": [{"type": "NetworkIdentity"},
       {"type": "EnemySpawner", "Objectman": ["templates/HumanZombie", "templates/Wolf"], "MaxObject": 4,
        "PlayerEnter": false}]},
    {"name": "Pantry", "position": [0, 2, -10], "scale": [4, 1, 4], "components": [{"type": "NetworkIdentity"},
       {"type": "ItemSpawner", "Item": ["templates/items/CannedFood", "templates/items/MedicalKit"], "ItemMax": 2,
        "timeSpawn": 0.5}]})")},
  };
  return o;
}

class SpawnYard : public ::testing::Test {
 protected:
  explicit SpawnYard(int count = 1, std::string level = "spawnyard") : game(YardOptions(count)), level_(level) {}
  void SetUp() override {
    // These are created through the network, by a spawner or by request, so they are registered
    // before the game starts. Marked is left out because its copies are plain local objects.
    for (const char* t : {"templates/test/Walker", "templates/test/FoodShelf", "templates/test/EmptyShelf",
                          "templates/test/LateShelf"})
      game.RegisterSpawnable(t);
    game.StartGame(0, level_, game::VantorGameType::HostLan);
    ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0, level_); }, 300)) << game.Logs();
  }

  // Runs the function as device 0, so engine calls that name no world, such as CreateObject, act
  // on the host. The function's result is passed through unchanged.
  template <class Fn>
  decltype(auto) Host(Fn&& fn) {
    return game.On(0, fn);
  }
  // Builds a spawner from code. No step runs between AddComponent and the last field set, so its
  // first update sees the whole setup. An interval of 0 lets it try on every frame.
  game::EnemySpawner* Enemies(Vec3 at, Vec3 scale, std::vector<std::string> templates, int most, float every,
                              bool playerEnter) {
    return Host([&] {
      GameObject* o = engine::CreateObject("EnemySpawner");
      o->transform().SetPosition(at);
      o->transform().SetLocalScale(scale);
      auto* s = o->AddComponent<game::EnemySpawner>();
      // An empty name becomes an empty slot, a Prefab that refers to no template.
      for (const std::string& t : templates) s->Objectman.push_back(t.empty() ? engine::Prefab() : engine::LoadPrefab(t));
      s->MaxObject = most;
      s->TimeSpawn = every;
      s->PlayerEnter = playerEnter;
      return s;
    });
  }
  // The tag is all that makes this a player: there is no character or network object behind it.
  GameObject* PlayerAt(Vec3 at) {
    return Host([&] {
      GameObject* p = engine::CreateObject("Someone");
      p->SetTag("Player");
      p->transform().SetPosition(at);
      return p;
    });
  }
  // The enemies a spawner has standing, as the spawner counts them now.
  int Standing(game::EnemySpawner* s) {
    // ObjectExistCheck prunes as it counts, so after this call the entries of
    // spawnList().objects() can be followed without a null test.
    return Host([&] { return s->ObjectExistCheck(); });
  }
  // Matches the whole name and skips inactive objects.
  std::vector<GameObject*> Named(int device, const std::string& name) {
    return game.On(device, [&] {
      std::vector<GameObject*> found;
      for (GameObject* o : game[device].AllObjects())
        if (o->name() == name && o->activeInHierarchy()) found.push_back(o);
      return found;
    });
  }
  // Counts 60 steps to the second. Rounding matters because a product such as 2.2f * 60 may land
  // just below 132, and a plain cast would then lose a frame.
  void Seconds(float s) { game.devices().Step(int(std::lround(s * 60))); }

  support::GameDevices game;

 private:
  std::string level_;
};

// --- where ---------------------------------------------------------------------------------------

TEST_F(SpawnYard, AnAreaIsItsScaleInWholeUnitsAroundThePoint) {
  struct Case {
    Vec3 scale;
    int xFrom, xTo, zFrom, zTo;  // the offsets that may come, both ends included
  };
  // Half of each side is cut to a whole number and the upper end is left out: 10 gives -5 to 4,
  // and 3.9 halves to 1.95, so 1, giving -1 to 0. A side of 1.99 halves to 0 and leaves just the
  // centre, as do NaN and infinity.
  for (const Case& c : {Case{{1, 1, 1}, 0, 0, 0, 0}, Case{{0, 0, 0}, 0, 0, 0, 0}, Case{{10, 1, 6}, -5, 4, -3, 2},
                        Case{{3.9f, 1, 2.5f}, -1, 0, -1, 0}, Case{{1.99f, 5, 40}, 0, 0, -20, 19},
                        Case{{NAN, 1, INFINITY}, 0, 0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale.x << "," << c.scale.z);
    std::set<std::pair<int, int>> seen;
    // ASSERT macros return from the function they stand in, so this lambda has to return nothing.
    Host([&] {
      // The largest area has 10 x 6 = 60 cells, about 67 draws for each, so a cell that can come
      // is all but certain to be seen.
      for (int draw = 0; draw < 4000; ++draw) {
        Vec3 offset = game::SpawnAreaOffset(c.scale);
        ASSERT_EQ(offset.y, 0);
        ASSERT_EQ(offset.x, std::floor(offset.x)) << "whole units only";
        ASSERT_EQ(offset.z, std::floor(offset.z));
        seen.insert({int(offset.x), int(offset.z)});
      }
    });
    std::set<std::pair<int, int>> expected;
    for (int x = c.xFrom; x <= c.xTo; ++x)
      for (int z = c.zFrom; z <= c.zTo; ++z) expected.insert({x, z});
    // Comparing whole sets catches both an offset outside the range and one that never comes.
    EXPECT_EQ(seen, expected);
  }
}

TEST_F(SpawnYard, EnemiesStandOnTheGroundOfTheAreaUpright) {
  struct Case {
    const char* what;
    Vec3 at, scale;
    float groundY;  // where they stand: the ground, or the spawner's own height without one
  };
  // The spawners float at 3 and 6 so that standing at 0 proves the drop. The last row lies beyond
  // the ground's 200 units, where the height must stay the spawner's 7.
  for (const Case& c : {Case{"a wide area", {100, 3, 50}, {10, 1, 6}, 0}, Case{"a point", {-40, 6, 7}, {0, 1, 0}, 0},
                        Case{"no ground below", {1000, 7, 1000}, {1, 1, 1}, 7}}) {
    SCOPED_TRACE(c.what);
    // With no interval and no player needed, one enemy comes per frame, so the 60 frames that
    // follow are enough for 40.
    game::EnemySpawner* s = Enemies(c.at, c.scale, {"templates/test/Walker"}, 40, 0, false);
    Seconds(1);
    ASSERT_EQ(Standing(s), 40);
    for (const auto& enemy : s->spawnList().objects()) {
      Vec3 p = enemy->transform().position() - c.at;
      int halfX = int(c.scale.x / 2), halfZ = int(c.scale.z / 2);
      EXPECT_EQ(p.x, std::floor(p.x));
      EXPECT_EQ(p.z, std::floor(p.z));
      // For a side of 10 this allows -5 to 4. A side of 0 or 1 has a half of 0, where the strict
      // upper test could not pass; the other two bounds then leave exactly 0.
      EXPECT_TRUE(p.x >= -halfX && (p.x < halfX || halfX == 0) && p.x <= halfX) << p.x;
      EXPECT_TRUE(p.z >= -halfZ && (p.z < halfZ || halfZ == 0) && p.z <= halfZ) << p.z;
      EXPECT_NEAR(enemy->transform().position().y, c.groundY, 0.01f);
      EXPECT_EQ(enemy->transform().rotation(), engine::math::Identity());
      EXPECT_NE(engine::net::NetIdOf(enemy.get()), 0u) << "made through the network";
    }
    // Ends this row's spawner before the next row runs. Each spawner counts its own list, so
    // walkers from earlier rows do not disturb the next count.
    Host([&] { engine::Destroy(&s->gameObject()); });
  }
}

// --- when and how many ---------------------------------------------------------------------------

TEST_F(SpawnYard, AnEnemySpawnerFillsWhileAPlayerIsNearUpToItsLimit) {
  struct Case {
    const char* what;
    bool player;
    Vec3 playerAt;  // the spawner stands at (x, 0, 0) of its row, scale 10
    bool playerEnter;
    float every;
    int most;
    std::vector<std::string> templates;
    float seconds;
    int expected;
  };
  const std::string walker = "templates/test/Walker";
  // With an interval of 1, the attempts within 2.5 seconds fall just after 1 and 2, so two enemies
  // stand; the third would be due after 3.
  const std::vector<Case> cases = {
      {"a player exactly scale.x away is not near", true, {10, 0, 0}, true, 0, 10, {walker}, 1, 0},
      {"a player just inside is", true, {9.9f, 0, 0}, true, 0, 10, {walker}, 1, 10},
      {"nobody near, nothing comes", false, {}, true, 0, 10, {walker}, 1, 0},
      {"without PlayerEnter nobody need be near", false, {}, false, 0, 4, {walker}, 1, 4},
      {"one every second", false, {}, false, 1, 10, {walker}, 2.5f, 2},
      {"an empty slot is passed over", false, {}, false, 0, 6, {"", walker, ""}, 2, 6},
      {"only empty slots: nothing, and no harm", false, {}, false, 0, 6, {"", ""}, 1, 0},
      {"no templates at all", false, {}, false, 0, 6, {}, 1, 0},
  };
  float row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Players of earlier rows are not removed, so rows must lie far enough apart. The first
    // spawner is at x = -120 with its player at -110; the next spawner, at -90, is 20 from that
    // player and its reach is 10. The eighth row ends at x = 90, still over the ground.
    row += 30;
    Vec3 at{-150 + row, 0.5f, -100};
    if (c.player) PlayerAt(at + c.playerAt);
    game::EnemySpawner* s = Enemies(at, {10, 1, 10}, c.templates, c.most, c.every, c.playerEnter);
    std::vector<int> counts;
    // Steps one frame at a time and not by Seconds, since the growth between neighbouring frames
    // is itself under test.
    for (int frame = 0; frame < int(c.seconds * 60); ++frame) {
      game.devices().Step();
      counts.push_back(Standing(s));
    }
    EXPECT_EQ(counts.back(), c.expected);
    for (size_t i = 1; i < counts.size(); ++i) ASSERT_LE(counts[i] - counts[i - 1], 1) << "one a frame at most";
    // OnActive follows nearness, not success. With a player in the row it is true just where
    // enemies were expected; without one it is true when PlayerEnter is off, even for a spawner
    // whose slots are all empty.
    EXPECT_EQ(s->OnActive, c.player ? c.expected > 0 : !c.playerEnter);
  }
}

TEST_F(SpawnYard, DeadAndVanishedEnemiesMakeRoomAndLeaveTheList) {
  PlayerAt({0, 0, 0});
  game::EnemySpawner* s = Enemies({0, 0.5f, 0}, {8, 1, 8}, {"templates/test/Walker"}, 3, 0, true);
  Seconds(0.5f);
  ASSERT_EQ(Standing(s), 3);
  std::set<uint32_t> first;  // by network ID: a new object may take a gone one's memory
  for (const auto& e : s->spawnList().objects()) first.insert(engine::net::NetIdOf(e.get()));

  // One dies (it lies a while before it goes), one is taken out of the world at once.
  Host([&] {
    // The body still exists after this, so its Ref stays valid; the spawner has to leave it out
    // for being dead. The next line covers the other way out, where the Ref itself goes null.
    s->spawnList().objects()[0]->GetComponent<game::DamageManager>()->HP = 0;
    game.net(0).Destroy(*s->spawnList().objects()[1].get());
  });
  // That is 12 frames, and two are needed at one enemy a frame.
  Seconds(0.2f);
  EXPECT_EQ(Standing(s), 3) << "both places are filled again";
  EXPECT_EQ(s->spawnList().size(), 3) << "the dead and the gone are forgotten";
  // Two newcomers among three means the one untouched enemy kept its place.
  int fresh = 0;
  for (const auto& e : s->spawnList().objects()) fresh += first.count(engine::net::NetIdOf(e.get())) ? 0 : 1;
  EXPECT_EQ(fresh, 2);
  int alive = 0;
  // The dead one may still be lying in the world under the same name, so walkers are counted by HP
  // and not by number.
  for (GameObject* w : Named(0, "Walker")) alive += w->GetComponent<game::DamageManager>()->HP.get() > 0;
  EXPECT_EQ(alive, 3) << "three living walkers, never more";
}

TEST_F(SpawnYard, AnItemSpawnerKeepsItsPickupsLyingWithoutPassingItsLimit) {
  // Goes through the network, as the shelves are network objects. A refused request gives null,
  // which the assertion below catches before the pointers are used.
  auto spawn = [&](const char* name, Vec3 at) {
    return Host([&] {
      GameObject* shelf = game.network(0)->RequestSpawnObject(engine::LoadPrefab(name), at, engine::math::Identity());
      return shelf ? shelf->GetComponent<game::ItemSpawner>() : nullptr;
    });
  };
  auto lying = [&](game::ItemSpawner* s) { return Host([&] { return s->ObjectExistCheck(); }); };
  game::ItemSpawner* food = spawn("templates/test/FoodShelf", {20, 1, 20});
  game::ItemSpawner* empty = spawn("templates/test/EmptyShelf", {40, 1, 20});
  game::ItemSpawner* late = spawn("templates/test/LateShelf", {60, 1, 20});
  ASSERT_TRUE(food && empty && late);
  EXPECT_TRUE(food->gameObject().GetComponent<engine::net::NetworkIdentity>()->ServerOnly);

  // No step stands between the requests and these counts, so the first pickup must already be made
  // when the request returns.
  EXPECT_EQ(lying(food), 1) << "one at once when it starts";
  EXPECT_EQ(lying(late), 0) << "SpawnOnStart off";
  // Just past LateShelf's interval of 2: without a first attempt at the start, its first pickup
  // comes when that runs out.
  Seconds(2.2f);
  EXPECT_EQ(lying(late), 1);
  // 5.4 seconds in all, just past FoodShelf's interval of 5.
  Seconds(3.2f);
  EXPECT_EQ(lying(food), 2) << "the next after its interval";
  // Time for about four more intervals, none of which may add a third pickup. EmptyShelf, with an
  // interval of 1, has made many attempts by now and still has nothing to draw.
  Seconds(20);
  EXPECT_EQ(lying(food), 2) << "never past ItemMax";
  EXPECT_EQ(lying(empty), 0);
  // The two pickups share one point and may be stacked, so the ground height is checked on the
  // lower one and the other need only stay below 0.5.
  float lowest = 1e9f;
  for (const auto& item : food->itemList().objects()) {
    Vec3 p = item->transform().position();
    lowest = std::min(lowest, p.y);
    // A point of size 1: the second lies on whatever is below, the first pickup too.
    EXPECT_LT(p.y, 0.5f);
    // A shelf of scale 1 has a single cell, so x and z are exactly the shelf's own.
    EXPECT_EQ(Vec3(p.x, 0, p.z), Vec3(20, 0, 20));
    EXPECT_TRUE(item->name() == "CannedFood" || item->name() == "WaterBottle") << item->name();
  }
  EXPECT_NEAR(lowest, 0.1f, 0.01f) << "on the ground, raised by Offset";

  // A full spawner has not restarted its interval: the pickup taken is replaced at once.
  Host([&] { game.net(0).Destroy(*food->itemList().objects()[0].get()); });
  // Two frames are far less than the 5 second interval, so a replacement this soon shows that the
  // interval had already run out while the shelf was full.
  game.devices().Step(2);
  EXPECT_EQ(lying(food), 2);
  EXPECT_EQ(food->itemList().size(), 2) << "what was taken is forgotten";
  EXPECT_EQ(game[0].log().Count("refused"), 0u) << game.Logs();
}

TEST_F(SpawnYard, AnObjectsSpawnerMakesItsOwnCopiesUpToItsLimit) {
  game::ObjectsSpawner* s = Host([&] {
    GameObject* o = engine::CreateObject("Stones");
    o->transform().SetPosition({-60, 2, 60});
    o->transform().SetLocalScale({4, 1, 4});
    auto* spawner = o->AddComponent<game::ObjectsSpawner>();
    // Set before the first step, so the attempt made at start already has a template.
    spawner->Obj = {engine::LoadPrefab("templates/test/Marked")};
    spawner->ObjMax = 2;
    spawner->timeSpawn = 1;
    return spawner;
  });
  auto standing = [&] { return Host([&] { return s->ObjectExistCheck(); }); };
  // One frame covers the attempt at start; the next copy needs the 1 second interval.
  game.devices().Step();
  EXPECT_EQ(standing(), 1);
  Seconds(1.2f);
  EXPECT_EQ(standing(), 2);
  Seconds(5);
  EXPECT_EQ(standing(), 2);
  for (const auto& o : s->itemList().objects()) {
    // The spawner stands at height 2, so 0.1 is the ground plus the default Offset. Marked has no
    // collider, so a second copy on the same cell cannot come to rest on the first as the pickups
    // do.
    EXPECT_NEAR(o->transform().position().y, 0.1f, 0.01f);
    EXPECT_EQ(engine::net::NetIdOf(o.get()), 0u) << "a plain local copy";
  }
  // A plain Destroy is enough, as these copies have no network identity.
  Host([&] { engine::Destroy(s->itemList().objects()[1].get()); });
  game.devices().Step(2);
  EXPECT_EQ(standing(), 2);
}

TEST_F(SpawnYard, AnObjectSpawnMarkerLeavesItsObjectWithItsIdentityAndGoes) {
  struct Case {
    const char* what;
    bool withItem;
  };
  for (const Case& c : {Case{"with an item", true}, Case{"without", false}}) {
    SCOPED_TRACE(c.what);
    // The copy from the first row is still there in the second, so the row without an item
    // compares 1 with 1 and not with 0.
    size_t before = Named(0, "Marked").size();
    Host([&] {
      GameObject* marker = engine::CreateObject("Marker");
      marker->transform().SetPosition({3, 4, 5});
      marker->transform().SetRotation(engine::math::Euler(0, 90, 0));
      auto* spawn = marker->AddComponent<game::ObjectSpawn>();
      if (c.withItem) spawn->Item = engine::LoadPrefab("templates/test/Marked");
      spawn->ItemID = "XB15";
      // Must come before the step below: the marker hands on whatever it holds when it starts, and
      // is gone afterwards.
      spawn->GenItemUID();
    });
    game.devices().Step(2);
    EXPECT_TRUE(Named(0, "Marker").empty()) << "the marker removes itself";
    std::vector<GameObject*> marked = Named(0, "Marked");
    ASSERT_EQ(marked.size(), before + (c.withItem ? 1 : 0));
    if (!c.withItem) continue;
    // Just the first row gets here, when no earlier copy exists, so the last one found is the one
    // just made.
    GameObject* copy = marked.back();
    EXPECT_EQ(copy->transform().position(), Vec3(3, 4, 5));
    // Compared by angle, as two quaternions for the same turn may differ in rounding or in sign.
    EXPECT_LT(engine::math::Angle(copy->transform().rotation(), engine::math::Euler(0, 90, 0)), 0.01f);
    auto* probe = copy->GetComponent<IdentityProbe>();
    EXPECT_EQ(probe->id, "XB15");
    // The ID is new on each run, so its shape is checked: three groups of upper-case hex digits
    // joined by dashes.
    EXPECT_TRUE(std::regex_match(probe->uid, std::regex("[0-9A-F]+-[0-9A-F]+-[0-9A-F]+"))) << probe->uid;
    EXPECT_EQ(probe->messages, 2);
  }
}

// --- on every peer -------------------------------------------------------------------------------

class SpawnNet : public SpawnYard {
 protected:
  // Two devices: 0 hosts, as in the base fixture, and 1 joins.
  SpawnNet() : SpawnYard(2, "spawnnet") {}
  void SetUp() override {
    SpawnYard::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so it is looked for here
    // before a client tries to join a host that never came up.
    if (HasFatalFailure()) return;
    game.StartGame(1, "spawnnet", game::VantorGameType::Connect);
    ASSERT_TRUE(game.StepUntil([&] { return game.InGame(1, "spawnnet"); }, 300)) << game.Logs();
  }
};

TEST_F(SpawnNet, WhatTheServerSpawnsAClientSeesWhereItStands) {
  // Enough for both limits: the Pantry makes one pickup at start and its second after 0.5 seconds,
  // and the enemy spawner needs no player.
  Seconds(2);
  auto* enemies = Host([] { return engine::FindObjectOfType<game::EnemySpawner>(); });
  auto* items = Host([] { return engine::FindObjectOfType<game::ItemSpawner>(); });
  ASSERT_TRUE(enemies && items);
  ASSERT_EQ(Host([&] { return enemies->ObjectExistCheck(); }), 4);
  ASSERT_EQ(Host([&] { return items->ObjectExistCheck(); }), 2);
  // These are the host's objects. The client's copies are separate objects in another world, so
  // they are matched by network ID and not by pointer.
  std::vector<GameObject*> made;
  for (const auto& e : enemies->spawnList().objects()) made.push_back(e.get());
  for (const auto& i : items->itemList().objects()) made.push_back(i.get());
  ASSERT_TRUE(game.StepUntil(
      [&] {
        for (GameObject* o : made)
          if (!game.net(1).FindLocalObject(engine::net::NetIdOf(o))) return false;
        return true;
      },
      120))
      << game.Logs();
  std::map<std::string, int> kinds;
  for (GameObject* o : made) {
    GameObject& copy = game.net(1).FindLocalObject(engine::net::NetIdOf(o))->gameObject();
    ++kinds[copy.name()];
    EXPECT_EQ(copy.name(), o->name());
    // Allows half a unit because an enemy may move on the host while its position is on the way to
    // the client.
    EXPECT_LT(glm::distance(copy.transform().position(), o->transform().position()), 0.5f) << copy.name();
  }
  // Templates are drawn at random, so only the sums are fixed. A kind that was never drawn reads
  // as 0.
  EXPECT_EQ(kinds["HumanZombie"] + kinds["Wolf"], 4);
  EXPECT_EQ(kinds["CannedFood"] + kinds["MedicalKit"], 2);
  // The spawners themselves stay on the server.
  EXPECT_EQ(game.On(1, [] { return engine::FindObjectOfType<game::EnemySpawner>(); }), nullptr);
}

// --- zombieland, for a while ---------------------------------------------------------------------

// A host plays zombieland with someone standing by every enemy spawner. Every few seconds an
// enemy dies and a pickup is taken; the spawners keep their areas full and never pass their limits,
// and what they remember stays within those limits too.
TEST(ZombielandSpawners, AHostKeepsEnemiesAndItemsToppedUpAndNoMore) {
  support::GameDevicesOptions o;
  o.count = 1;
  // At this frame time Step(30) is one second, which the loops below count by.
  o.frameTime = 1.f / 30.f;
  support::GameDevices game(o);
  game.StartGame(0, "zombieland", game::VantorGameType::HostLan);
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 300)) << game.Logs();
  auto enemies = game.On(0, [] { return engine::FindObjectsOfType<game::EnemySpawner>(); });
  auto items = game.On(0, [] { return engine::FindObjectsOfType<game::ItemSpawner>(); });
  // Without these minimums, a level that lost its spawners would pass the loops below with nothing
  // to check, and the index arithmetic would divide by zero.
  ASSERT_GE(enemies.size(), 4u) << "around the town and in the woods";
  ASSERT_GE(items.size(), 4u) << "in the houses and the store";
  int enemyLimit = 0;
  game.On(0, [&] {
    for (game::EnemySpawner* s : enemies) {
      enemyLimit += s->MaxObject;
      // Placed at the spawner's own position, so the distance is 0 and every spawner counts as
      // having a player near throughout.
      GameObject* watcher = engine::CreateObject("Watcher");
      watcher->SetTag("Player");
      watcher->transform().SetPosition(s->transform().position());
    }
  });
  // The living hunters the spawners made, and the others: the level's own, set by its start points.
  struct Living {
    // Spawned hunters are those found in a spawner's list; placed are all the other living ones.
    int spawned = 0, placed = 0;
  };
  auto living = [&] {
    return game.On(0, [&] {
      std::set<const GameObject*> made;
      // Entries may have gone since the last recount, so each is tested before use.
      for (game::EnemySpawner* s : enemies)
        for (const auto& o : s->spawnList().objects())
          if (o) made.insert(o.get());
      Living n;
      for (auto* life : engine::FindObjectsOfType<game::DamageManager>()) {
        const std::string& name = life->gameObject().name();
        // HumanZombie is matched as a prefix, so longer names that begin with it count as well;
        // Wolf must match whole.
        if (name.rfind("HumanZombie", 0) != 0 && name != "Wolf") continue;
        if (life->HP.get() > 0) ++(made.count(&life->gameObject()) ? n.spawned : n.placed);
      }
      return n;
    });
  };
  int placed = -1;  // the level's own hunters are there once its first second has run
  const int kSeconds = 400;
  for (int second = 1; second <= kSeconds; ++second) {
    game.devices().Step(30);
    game.On(0, [&] {
      for (game::EnemySpawner* s : enemies) {
        ASSERT_LE(s->ObjectExistCheck(), s->MaxObject) << s->gameObject().name();
        ASSERT_LE(s->spawnList().size(), s->MaxObject) << s->gameObject().name();
      }
      for (game::ItemSpawner* s : items) {
        ASSERT_LE(s->ObjectExistCheck(), s->ItemMax) << s->gameObject().name();
        ASSERT_LE(s->itemList().size(), s->ItemMax) << s->gameObject().name();
      }
      // Takes the spawners in turn: second 7 picks index 1, second 14 index 2, wrapping at the end
      // of each list. Over 400 seconds this happens 57 times, the last at 399.
      if (second % 7 == 0) {  // one of the dead falls, one pickup is taken
        game::EnemySpawner* e = enemies[size_t(second / 7) % enemies.size()];
        // The recount above has just dropped the dead and the gone, so the first entry is a living
        // enemy. The list can still be empty if nothing has replaced an earlier loss.
        if (e->spawnList().size() > 0)
          if (auto* life = e->spawnList().objects()[0]->GetComponent<game::DamageManager>()) life->HP = 0;
        game::ItemSpawner* i = items[size_t(second / 7) % items.size()];
        if (i->itemList().size() > 0) game.net(0).Destroy(*i->itemList().objects()[0].get());
      }
    });
    const Living now = living();
    // Taken once, after the first second. From then on the number must stay the same, since the
    // deaths above strike spawned enemies alone.
    if (placed < 0) placed = now.placed;
    // The limits are also checked as a sum over living hunters in the world, apart from what each
    // spawner reports of itself.
    ASSERT_LE(now.spawned, enemyLimit);
    ASSERT_EQ(now.placed, placed) << "nothing but the spawners makes or loses hunters here";
  }
  // Two of the longest intervals (90 s) after the last loss, one pickup each: every area is full again.
  game.devices().Step(30 * 200);
  game.On(0, [&] {
    for (game::EnemySpawner* s : enemies) EXPECT_EQ(s->ObjectExistCheck(), s->MaxObject) << s->gameObject().name();
    for (game::ItemSpawner* s : items) EXPECT_EQ(s->ObjectExistCheck(), s->ItemMax) << s->gameObject().name();
  });
  // The recounts just above left current lists, so this equality says that every listed enemy is
  // alive in the world.
  EXPECT_EQ(living().spawned, enemyLimit);
  std::vector<std::string> errors;
  for (const auto& line : game[0].log().Lines())
    if (line.kind == engine::Log::Kind::Error) errors.push_back(line.text);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.size() << " error lines, the first: " << errors.front();
}

}  // namespace
