// What each client sees: the objects near its player spawn there with their whole state as they
// come into sight and go as they leave it; what is out of sight costs that client nothing; its
// own objects, what it rides in and what is marked always visible stay whatever the distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/content/Assets.h"
#include "engine/net/InterestGrid.h"
#include "engine/net/NetworkSystem.h"
#include "tests/support/NetFixture.h"

namespace {

using engine::GameObject;
using engine::Vec3;
using engine::World;
using engine::net::InterestGrid;
using support::NetDevices;
using support::NetProbe;

// --- the grid ----------------------------------------------------------------------------------

using Grid = InterestGrid<int>;

std::vector<uint32_t> Near(const Grid& grid, Vec3 centre, float reach) {
  std::vector<uint32_t> out;
  grid.ForEachNear(centre, reach, [&](const Grid::Entry& e) { out.push_back(e.id); });
  std::sort(out.begin(), out.end());
  return out;
}

TEST(InterestGrid, FindsWhatStandsWithinReachAndFollowsWhatMoves) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Grid grid(10);
  grid.Place(1, 10, {1, 0, 1});
  grid.Place(2, 20, {12, 0, 1});     // the next cell over
  grid.Place(3, 30, {-1, 0, -1});    // across the origin
  grid.Place(4, 40, {95, 0, 95});
  grid.Place(5, 50, {nan, 0, 0});    // nowhere
  grid.Place(6, 60, {-9e9f, 0, 9e9f});  // beyond the world: the edge cell, not an overflow
  grid.Place(7, 70, {1, 30, 1});     // above the first: height counts in the distance
  EXPECT_EQ(grid.size(), 6u);
  EXPECT_FALSE(grid.Contains(5));

  struct Case {
    const char* what;
    Vec3 centre;
    float reach;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"one close by", {2, 0, 2}, 2, {1}},
      {"over a cell's edge", {6.5f, 0, 1}, 5.6f, {1, 2}},
      {"across the origin", {0, 0, 0}, 1.5f, {1, 3}},
      {"exactly at the reach", {4, 0, 1}, 3, {1}},
      {"just short of it", {4, 0, 1}, 2.99f, {}},
      {"the far one alone", {95, 0, 95}, 3, {4}},
      {"all but the one past the edge", {50, 0, 50}, 80, {1, 2, 3, 4, 7}},
      {"high up", {1, 29, 1}, 2, {7}},
      {"no reach", {1, 0, 1}, 0, {1}},
      {"a reach that is not a number", {5, 0, 5}, nan, {}},
      {"a centre that is not a number", {nan, 0, 5}, 10, {}},
      {"far out past the edge", {-9e9f, 0, 9e9f}, 1, {6}},
  };
  for (const Case& c : cases) EXPECT_EQ(Near(grid, c.centre, c.reach), c.expected) << c.what;

  grid.Place(1, 11, {95, 0, 91});  // moves to the far cell, with a new value
  EXPECT_EQ(Near(grid, {2, 0, 2}, 2), std::vector<uint32_t>{});
  EXPECT_EQ(Near(grid, {95, 0, 93}, 3), (std::vector<uint32_t>{1, 4}));
  grid.Place(4, 41, {96, 0, 95});  // within its cell
  std::vector<int> values;
  grid.ForEachNear({95, 0, 93}, 3, [&](const Grid::Entry& e) { values.push_back(e.value); });
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<int>{11, 41}));
  grid.Remove(4);
  grid.Remove(4);  // twice: nothing more happens
  EXPECT_EQ(Near(grid, {95, 0, 93}, 3), std::vector<uint32_t>{1});
  grid.Place(1, 12, {std::numeric_limits<float>::infinity(), 0, 0});  // not finite: out
  EXPECT_EQ(Near(grid, {95, 0, 93}, 3), std::vector<uint32_t>{});
  EXPECT_EQ(grid.size(), 4u);
}

TEST(InterestGrid, AHugeReachWalksOnlyTheCellsAroundItsCentre) {
  Grid grid(1);
  grid.Place(1, 0, {0.5f, 0, 0.5f});
  grid.Place(2, 0, {1000.5f, 0, 0.5f});
  // A reach of a million cells walks a few dozen on each side: the far one is not visited.
  EXPECT_EQ(Near(grid, {0, 0, 0}, 1e6f), std::vector<uint32_t>{1});
}

// A cell's list stays whole while its objects come and go in any order.
TEST(InterestGrid, RemovingFromTheMiddleOfACellKeepsTheOthers) {
  Grid grid(100);
  for (uint32_t id = 1; id <= 6; ++id) grid.Place(id, int(id), {float(id), 0, 0});
  for (uint32_t id : {2u, 5u, 1u}) grid.Remove(id);
  EXPECT_EQ(Near(grid, {0, 0, 0}, 50), (std::vector<uint32_t>{3, 4, 6}));
  grid.Place(3, 3, {250, 0, 0});
  grid.Place(7, 7, {3, 0, 0});
  EXPECT_EQ(Near(grid, {0, 0, 0}, 50), (std::vector<uint32_t>{4, 6, 7}));
}

// --- a host and two clients that see 20 units round their players -------------------------------

constexpr float kSight = 20;

class Sight : public ::testing::Test {
 protected:
  void SetUp() override {
    net.net(0).SetInterestRadius(kSight);
    ASSERT_TRUE(net.HostAndJoinAll()) << net.devices().Logs();
    ASSERT_EQ(net.net(0).interestRadius(), kSight);
    for (int i = 1; i <= 2; ++i) connection[i] = net.net(i).connectionId();
  }

  // The server's copy of client i's player.
  GameObject& PlayerOf(int i) { return *net.net(0).PlayerOf(connection[i]); }
  void Move(GameObject& object, Vec3 to) {
    World::Scope scope(net[0]);
    object.transform().SetPosition(to);
  }
  GameObject* Crate(Vec3 at, int owner = -1, bool alwaysVisible = false) {
    World::Scope scope(net[0]);
    GameObject* crate = engine::Instantiate(engine::LoadPrefab("templates/NetCrate"), at, engine::math::Identity());
    crate->GetComponent<engine::net::NetworkIdentity>()->AlwaysVisible = alwaysVisible;
    EXPECT_TRUE(net.net(0).Spawn(*crate, owner));
    return crate;
  }
  static uint32_t Id(GameObject* o) { return engine::net::NetIdOf(o); }
  bool Has(int i, uint32_t id) { return net.ProbeWithNetId(i, id) != nullptr; }
  // Steps until every client's view settles (connections look round a few times a second).
  void Settle() { net.devices().Step(12); }

  NetDevices net{{3, false}};
  int connection[3] = {0, 0, 0};
};

TEST_F(Sight, AnObjectSpawnsWithItsWholeStateAsItComesIntoSightAndGoesAsItLeaves) {
  GameObject* crate = Crate({60, 0, 0});
  {
    World::Scope scope(net[0]);
    crate->GetComponent<NetProbe>()->HP = 42;
    crate->GetComponent<NetProbe>()->Label = "far";
  }
  Settle();
  const uint32_t id = Id(crate);
  EXPECT_TRUE(Has(0, id)) << "the host's own client has everything";
  EXPECT_FALSE(Has(1, id));
  EXPECT_FALSE(Has(2, id));
  EXPECT_FALSE(net.net(0).Observes(connection[1], *crate->GetComponent<engine::net::NetworkIdentity>()));

  Move(PlayerOf(1), {45, 0, 0});  // 15 units off
  ASSERT_TRUE(net.devices().StepUntil([&] { return Has(1, id); }, 60));
  NetProbe* copy = net.ProbeWithNetId(1, id);
  EXPECT_EQ(copy->HP.get(), 42) << "the whole state comes with the spawn";
  EXPECT_EQ(copy->Label.get(), "far");
  EXPECT_EQ(copy->transform().position(), Vec3(60, 0, 0));
  EXPECT_FALSE(Has(2, id)) << "the other client is still far off";
  EXPECT_TRUE(net.net(0).Observes(connection[1], *crate->GetComponent<engine::net::NetworkIdentity>()));

  // In sight, changes reach it as they do any client.
  {
    World::Scope scope(net[0]);
    crate->GetComponent<NetProbe>()->HP = 30;
  }
  ASSERT_TRUE(net.devices().StepUntil([&] { return copy->HP.get() == 30; }, 60));

  // Just past the sight but inside the margin it stays; well past it, it goes.
  Move(PlayerOf(1), {60 - kSight - 1, 0, 0});
  Settle();
  EXPECT_TRUE(Has(1, id)) << "no flicker at the edge";
  Move(PlayerOf(1), {0, 0, 0});
  ASSERT_TRUE(net.devices().StepUntil([&] { return !Has(1, id); }, 60));
  EXPECT_TRUE(Has(0, id)) << "it still exists on the server";

  // What changed while it was out of sight comes with its next spawn.
  {
    World::Scope scope(net[0]);
    crate->GetComponent<NetProbe>()->HP = 7;
  }
  Settle();
  Move(*crate, {5, 0, 5});  // it comes to the player this time
  ASSERT_TRUE(net.devices().StepUntil([&] { return Has(1, id) && Has(2, id); }, 60));
  EXPECT_EQ(net.ProbeWithNetId(1, id)->HP.get(), 7);
  EXPECT_EQ(net.ProbeWithNetId(2, id)->transform().position(), Vec3(5, 0, 5));
  EXPECT_TRUE(net.ProbeWithNetId(1, id)->hooks.empty()) << "a spawn runs no hooks";

  // Destroyed while in one client's sight: gone there; the other never had it after it left.
  Move(PlayerOf(2), {-80, 0, 0});
  ASSERT_TRUE(net.devices().StepUntil([&] { return !Has(2, id); }, 60));
  {
    World::Scope scope(net[0]);
    net.net(0).Destroy(*crate);
  }
  ASSERT_TRUE(net.devices().StepUntil([&] { return !Has(1, id); }, 60));
  EXPECT_TRUE(net.net(1).clientConnected());
  EXPECT_TRUE(net.net(2).clientConnected());
}

TEST_F(Sight, CallsAndFieldsOfAnObjectOutOfSightAreNotSent) {
  GameObject* near = Crate({3, 0, 3});
  GameObject* far = Crate({200, 0, 0});
  Settle();
  ASSERT_TRUE(Has(1, Id(near)));
  ASSERT_FALSE(Has(1, Id(far)));
  auto everyFrame = [&](GameObject* crate, int frames) {
    const uint64_t before = net.net(1).stats().packetsReceived;
    for (int f = 0; f < frames; ++f) {
      {
        World::Scope scope(net[0]);
        NetProbe* probe = crate->GetComponent<NetProbe>();
        probe->Rpc<&NetProbe::RpcShout>(f);
        probe->Rpc<&NetProbe::RpcBody>(Vec3(float(f), 0, 0), engine::Quat(1, 0, 0, 0), Vec3(0));
        probe->HP = 100 + f;
      }
      net.devices().Step();
    }
    return net.net(1).stats().packetsReceived - before;
  };
  EXPECT_EQ(everyFrame(far, 12), 0u) << "nothing of the far crate reached the client";
  EXPECT_GT(everyFrame(near, 12), 0u);
  EXPECT_EQ(net.ProbeWithNetId(1, Id(near))->HP.get(), 111);
  EXPECT_GT(net.ProbeWithNetId(1, Id(near))->bodies, 0);
}

TEST_F(Sight, ItsOwnObjectsWhatItRidesAndTheAlwaysVisibleAreSeenFromAnywhere) {
  GameObject* owned = Crate({300, 0, 0}, connection[1]);
  GameObject* beacon = Crate({-300, 0, 0}, -1, /*alwaysVisible=*/true);
  GameObject* stranger = Crate({0, 0, 300});
  // A vehicle whose root stands far from the seat it carries the player on.
  GameObject* vehicle = Crate({0, 0, -300});
  {
    World::Scope scope(net[0]);
    PlayerOf(2).SetParent(vehicle);
    PlayerOf(2).transform().SetPosition({0, 0, 0});
  }
  Settle();
  EXPECT_TRUE(Has(1, Id(owned)));
  EXPECT_FALSE(Has(2, Id(owned))) << "somebody else's far object";
  EXPECT_TRUE(Has(1, Id(beacon)) && Has(2, Id(beacon)));
  EXPECT_FALSE(Has(1, Id(stranger)) || Has(2, Id(stranger)));
  EXPECT_TRUE(Has(2, Id(vehicle))) << "what the player rides in";
  EXPECT_FALSE(Has(1, Id(vehicle)));
  // Every player sees the others at the origin, and always its own wherever it goes.
  Move(PlayerOf(1), {500, 0, 500});
  Settle();
  EXPECT_TRUE(Has(1, Id(&PlayerOf(1))));
  EXPECT_NE(net.net(1).localPlayer(), nullptr);
  EXPECT_FALSE(Has(1, Id(&PlayerOf(2))));
  EXPECT_FALSE(Has(2, Id(&PlayerOf(1))));
  EXPECT_TRUE(Has(1, Id(owned)) && Has(1, Id(beacon)));
}

TEST_F(Sight, ATeleportAndARespawnAtAFarMarkerBringTheNewSurroundings) {
  GameObject* home = Crate({2, 0, 0});
  GameObject* camp = Crate({400, 0, 400});
  Settle();
  ASSERT_TRUE(Has(1, Id(home)));
  ASSERT_FALSE(Has(1, Id(camp)));
  // A teleport: the player's own copy follows and the view moves with it.
  Move(PlayerOf(1), {395, 0, 400});
  ASSERT_TRUE(net.devices().StepUntil([&] { return Has(1, Id(camp)) && !Has(1, Id(home)); }, 60));

  // A respawn: a new character made far from the client's sight becomes its player.
  GameObject* fort = Crate({-400, 0, -400});
  GameObject* reborn = nullptr;
  {
    World::Scope scope(net[0]);
    reborn = engine::Instantiate(engine::LoadPrefab("templates/NetCrate"), {-402, 0, -400}, engine::math::Identity());
    ASSERT_TRUE(net.net(0).Spawn(*reborn));  // unowned at first, out of everyone's sight
    ASSERT_TRUE(net.net(0).ReplacePlayerForConnection(connection[1], *reborn));
  }
  ASSERT_TRUE(net.devices().StepUntil(
      [&] { return net.net(1).localPlayer() && Id(net.net(1).localPlayer()) == Id(reborn); }, 60));
  ASSERT_TRUE(net.devices().StepUntil([&] { return Has(1, Id(fort)) && !Has(1, Id(camp)); }, 60));
  EXPECT_TRUE(net.ProbeWithNetId(1, Id(reborn))->isLocalPlayer());
  EXPECT_FALSE(Has(2, Id(reborn)) || Has(2, Id(fort)));
}

TEST_F(Sight, ALevelObjectOutOfSightHidesAndComesBackWithItsState) {
  GameObject& door = net.net(0).FindLocalObject(1)->gameObject();  // the arena's door, at the origin
  ASSERT_EQ(door.name(), "Door");
  GameObject* clientDoor = &net.net(1).FindLocalObject(1)->gameObject();
  Move(PlayerOf(1), {0, 0, 100});
  ASSERT_TRUE(net.devices().StepUntil([&] { return !Has(1, 1); }, 60));
  EXPECT_FALSE(clientDoor->activeSelf()) << "hidden, as before the level's first spawn";
  EXPECT_TRUE(Has(2, 1));
  {
    World::Scope scope(net[0]);
    door.GetComponent<NetProbe>()->Label = "shut";
  }
  Move(PlayerOf(1), {0, 0, 0});
  ASSERT_TRUE(net.devices().StepUntil([&] { return Has(1, 1); }, 60));
  EXPECT_EQ(&net.net(1).FindLocalObject(1)->gameObject(), clientDoor) << "the same object, not a new one";
  EXPECT_TRUE(clientDoor->activeSelf());
  EXPECT_EQ(net.ProbeWithNetId(1, 1)->Label.get(), "shut");
}

TEST_F(Sight, ALateJoinerGetsWhatIsNearItsPlayerAndWhatItAlwaysSees) {
  net.net(2).StopClient();
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.net(0).Connections().size() == 2; }, 120));
  GameObject* near = Crate({4, 0, 0});
  GameObject* far = Crate({90, 0, 0});
  GameObject* beacon = Crate({-90, 0, 0}, -1, true);
  ASSERT_TRUE(net.Join(2));
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.net(2).localPlayer() && Has(2, Id(near)); }, 600));
  Settle();
  EXPECT_FALSE(Has(2, Id(far)));
  EXPECT_TRUE(Has(2, Id(beacon)));
  EXPECT_EQ(net.Players(2).size(), 3u) << "the players at the origin";
}

// A level sets its own radius; an operator's setting overrides it, and 0 turns sight off.
TEST(LevelSight, TheLevelsRadiusUnlessTheServerSaysOtherwise) {
  struct Case {
    const char* what;
    std::optional<float> setting;
    float expected;
  } cases[] = {{"the level's", std::nullopt, 30}, {"the operator's", 12, 12}, {"off", 0, 0},
               {"not a number", std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    NetDevices net({2, false});
    support::WriteFile(net.assets() / "scenes/arena.json", R"({"objects": [
        {"name": "Sight", "components": [{"type": "NetworkInterest", "Radius": 30}]},
        {"name": "Door", "components": [{"type": "NetworkIdentity"}, {"type": "NetProbe"}]}]})");
    net.net(0).SetInterestRadius(c.setting);
    ASSERT_TRUE(net.HostAndJoinAll()) << c.what;
    EXPECT_EQ(net.net(0).interestRadius(), c.expected) << c.what;
  }
}

}  // namespace

namespace {

// A host seeing 300 units, a client 5 units from a crate at the origin and one 200 units off.
class SightPace : public ::testing::Test {
 protected:
  void Place(const char* templ) {
    net.net(0).SetInterestRadius(300);
    ASSERT_TRUE(net.HostAndJoinAll());
    {
      World::Scope scope(net[0]);
      net.net(0).PlayerOf(net.net(1).connectionId())->transform().SetPosition({5, 0, 0});
      net.net(0).PlayerOf(net.net(2).connectionId())->transform().SetPosition({200, 0, 0});
      crate = engine::Instantiate(engine::LoadPrefab(templ), {0, 0, 0}, engine::math::Identity());
      ASSERT_TRUE(net.net(0).Spawn(*crate));
    }
    const uint32_t id = engine::net::NetIdOf(crate);
    ASSERT_TRUE(net.devices().StepUntil([&] { return net.ProbeWithNetId(1, id) && net.ProbeWithNetId(2, id); }, 120));
    nearCopy = net.ProbeWithNetId(1, id);
    farCopy = net.ProbeWithNetId(2, id);
  }

  NetDevices net{{3, false}};
  GameObject* crate = nullptr;
  NetProbe* nearCopy = nullptr;
  NetProbe* farCopy = nullptr;
};

// Far observers get an object's newest calls less often, and always its last one.
TEST_F(SightPace, AFarClientGetsTheNewestPoseLessOftenButAlwaysTheLastOne) {
  ASSERT_NO_FATAL_FAILURE(Place("templates/NetCrate"));
  auto pose = [&](float x) {
    World::Scope scope(net[0]);
    crate->GetComponent<NetProbe>()->Rpc<&NetProbe::RpcBody>(Vec3(x, 0, 0), engine::Quat(1, 0, 0, 0), Vec3(0));
  };
  for (int frame = 0; frame < 96; ++frame) {
    pose(float(frame) * 0.01f);
    net.devices().Step();
  }
  // 96 frames at 60 a second are 48 sends: the near client gets each, the far one every eighth.
  EXPECT_GE(nearCopy->bodies, 44);
  EXPECT_LE(farCopy->bodies, 8);
  EXPECT_GE(farCopy->bodies, 4);
  // The object goes quiet after one more pose: both clients end on it.
  pose(7.5f);
  net.devices().Step(20);
  EXPECT_EQ(nearCopy->lastBody.position, Vec3(7.5f, 0, 0));
  EXPECT_EQ(farCopy->lastBody.position, Vec3(7.5f, 0, 0)) << "the last pose reached the far client too";
  const int nearAfter = nearCopy->bodies, farAfter = farCopy->bodies;
  net.devices().Step(20);
  EXPECT_EQ(nearCopy->bodies, nearAfter) << "nothing more once each has the newest";
  EXPECT_EQ(farCopy->bodies, farAfter);
}


// Fields that only show how a thing looks reach a far client at a pose's pace, always the newest,
// and ahead of any call of the object that follows them.
TEST_F(SightPace, AFarClientGetsPacedFieldsLessOftenTheNewestAndBeforeALaterCall) {
  ASSERT_NO_FATAL_FAILURE(Place("templates/NetPacedCrate"));
  NetProbe* probe = crate->GetComponent<NetProbe>();
  auto set = [&](int hp) {
    World::Scope scope(net[0]);
    probe->HP = hp;
  };
  for (int frame = 0; frame < 96; ++frame) {  // 48 sends
    set(1000 + frame);
    net.devices().Step();
  }
  EXPECT_GE(nearCopy->hooks.size(), 44u);
  EXPECT_LE(farCopy->hooks.size(), 8u);
  EXPECT_GE(farCopy->hooks.size(), 4u);
  net.devices().Step(20);
  EXPECT_EQ(nearCopy->HP.get(), 1095);
  EXPECT_EQ(farCopy->HP.get(), 1095) << "the newest value reaches the far client too";

  // A change, then at once a call: the far client reads the change when the call comes.
  set(7);
  ASSERT_TRUE(net.devices().StepUntil([&] { return nearCopy->HP.get() == 7; }, 10));  // sent to the near client
  ASSERT_NE(farCopy->HP.get(), 7) << "and still owed to the far one (its turn is every eighth send)";
  {
    World::Scope scope(net[0]);
    probe->Rpc<&NetProbe::RpcShout>(1);
  }
  ASSERT_TRUE(net.devices().StepUntil([&] { return farCopy->rpcs == 1 && nearCopy->rpcs == 1; }, 60));
  EXPECT_EQ(farCopy->hpAtShout, 7);
  EXPECT_EQ(nearCopy->hpAtShout, 7);
}

}  // namespace
