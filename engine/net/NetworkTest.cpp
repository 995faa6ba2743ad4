// A host and its clients in one process: joining, spawning, fields and their hooks, commands
// and calls, over the in-process transport and over real ENet on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "engine/content/Assets.h"
#include "engine/net/NetworkSystem.h"
#include "tests/support/NetFixture.h"

namespace {

using engine::GameObject;
using engine::World;
using engine::net::NetworkIdentity;
using support::NetDevices;
using support::NetDevicesOptions;
using support::NetProbe;

// The bool parameter picks the transport: false keeps messages inside the process, true sends them
// through ENet. The suite is instantiated with both values, so a TEST_P on this fixture runs
// twice. Device 0 is the host and the higher indices are clients.
class HostAndClients : public ::testing::TestWithParam<bool> {
 protected:
  NetDevicesOptions Options(int count) {
    NetDevicesOptions o;
    o.count = count;
    o.enet = GetParam();
    return o;
  }
};

// Null means either no player yet or a player without a NetProbe, so a wait can poll this. The
// lookup is made afresh on each call and follows a replaced player, which a kept pointer does not.
NetProbe* LocalPlayer(NetDevices& net, int i) {
  GameObject* p = net.net(i).localPlayer();
  return p ? p->GetComponent<NetProbe>() : nullptr;
}

TEST_P(HostAndClients, EveryDeviceSeesEveryPlayerAndOwnsItsOwn) {
  NetDevices net(Options(3));
  ASSERT_TRUE(net.HostAndJoinAll()) << net.devices().Logs();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(net[i].activeSceneName(), "arena") << "the server names the scene";
    NetProbe* mine = LocalPlayer(net, i);
    ASSERT_NE(mine, nullptr) << "device " << i;
    EXPECT_TRUE(mine->isLocalPlayer());
    EXPECT_TRUE(mine->hasAuthority());
    int local = 0;
    // Counting over all the players on the device, and not only testing its own, also catches a
    // device that takes somebody else's player for its own.
    for (NetProbe* p : net.Players(i)) local += p->isLocalPlayer() ? 1 : 0;
    EXPECT_EQ(local, 1) << "device " << i << " owns exactly one player";
  }
  // Network IDs are the same everywhere, start at 1 (the scene's door) and are never reused.
  std::vector<uint32_t> ids;
  // The lists are compared element by element, so the check also relies on Players giving the same
  // order on each device.
  for (NetProbe* p : net.Players(0)) ids.push_back(p->netId());
  for (int i = 1; i < 3; ++i) {
    std::vector<uint32_t> seen;
    for (NetProbe* p : net.Players(i)) seen.push_back(p->netId());
    EXPECT_EQ(seen, ids);
  }
  EXPECT_EQ(net.net(0).FindLocalObject(1)->gameObject().name(), "Door");
  EXPECT_TRUE(net.net(1).FindLocalObject(1)->gameObject().activeInHierarchy()) << "the scene object was spawned";
  EXPECT_NE(net.net(1).connectionId(), net.net(2).connectionId());
}

TEST_P(HostAndClients, FieldsTravelAsFullStateThenDeltasWithTheirHookRules) {
  NetDevices net(Options(2));
  ASSERT_TRUE(net.Host());
  net.devices().Step(2);
  NetProbe* door = net.ProbeWithNetId(0, 1);
  ASSERT_NE(door, nullptr);
  {
    // Several worlds share this process, so writes and calls are made under a scope on the world
    // of the device that makes them. The block closes the scope before the devices step.
    World::Scope scope(net[0]);
    door->hooks.clear();
    door->HP = 40;  // on a host the setter runs the hook at once
    EXPECT_EQ(door->hooks, (std::vector<int>{40}));
    door->Armor = 7;
    door->Label = "north";
    // HP, Armor and Label hold the bits 1, 2 and 4, so the three writes leave a mask of 7.
    EXPECT_EQ(door->syncVarDirtyBits(), 1u | 2u | 4u);
  }
  net.devices().Step(3);  // sent, nobody listening yet: the bits are spent
  EXPECT_EQ(door->syncVarDirtyBits(), 0u);

  // Client 1 joins only after the bits were spent, so no delta can bring it 40, 7 and "north". The
  // copy must get them from the full state.
  ASSERT_TRUE(net.Join(1));
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.ProbeWithNetId(1, 1) != nullptr; }, 600));
  NetProbe* copy = net.ProbeWithNetId(1, 1);
  EXPECT_EQ(copy->HP.get(), 40) << "the full state came with the spawn";
  EXPECT_EQ(copy->Armor.get(), 7);
  EXPECT_EQ(copy->Label.get(), "north");
  EXPECT_TRUE(copy->hooks.empty()) << "the spawn runs no hooks";

  {
    World::Scope scope(net[0]);
    door->Armor = 7;  // unchanged: no bit
    EXPECT_EQ(door->syncVarDirtyBits(), 0u);
    door->HP = 25;
    EXPECT_EQ(door->syncVarDirtyBits(), 1u);
  }
  ASSERT_TRUE(net.devices().StepUntil([&] { return copy->HP.get() == 25; }, 60));
  // The whole list is compared: one entry shows that the hook ran once for the delta, and that the
  // earlier 40 never reached it.
  EXPECT_EQ(copy->hooks, (std::vector<int>{25})) << "on a client the new value goes to the hook";
}

TEST_P(HostAndClients, ADerivedClassContinuesTheFieldNumbering) {
  NetDevices net(Options(2));
  ASSERT_TRUE(net.HostAndJoinAll());
  GameObject* crate = nullptr;
  {
    World::Scope scope(net[0]);
    crate = engine::Instantiate(engine::LoadPrefab("templates/NetCrate"), {1, 2, 3}, engine::math::Identity());
    ASSERT_TRUE(net.net(0).Spawn(*crate));
  }
  auto* kind = crate->GetComponent<support::NetProbeKind>();
  ASSERT_EQ(kind->syncVars().size(), 5u);
  // Indices count from 1 and the bit is 1 << (index - 1). Four fields come before Speed, so it
  // gets index 5 and bit 1 << 4 = 16.
  EXPECT_EQ(kind->Speed.index(), 5);
  EXPECT_EQ(kind->Speed.bit(), 16u);
  uint32_t id = kind->netId();
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.ProbeWithNetId(1, id) != nullptr; }, 60));
  {
    World::Scope scope(net[0]);
    kind->Speed = 4.5f;
    EXPECT_EQ(kind->syncVarDirtyBits(), 16u);
  }
  // The lookup returns the base type. The cast also proves that the client built the derived
  // component and not a plain NetProbe.
  auto* copy = dynamic_cast<support::NetProbeKind*>(net.ProbeWithNetId(1, id));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform().position(), engine::Vec3(1, 2, 3));
  ASSERT_TRUE(net.devices().StepUntil([&] { return copy->Speed.get() == 4.5f; }, 60));
}

TEST_P(HostAndClients, CommandsRunOnlyForTheOwnerAndPersistentOffendersAreCutOff) {
  NetDevices net(Options(3));
  ASSERT_TRUE(net.HostAndJoinAll());
  NetProbe* mine = LocalPlayer(net, 1);
  ASSERT_NE(mine, nullptr);
  uint32_t myId = mine->netId();
  {
    World::Scope scope(net[1]);
    mine->Cmd<&NetProbe::CmdHit>(10);
  }
  // This is the server's copy of the same player, found by network ID. The command is called on
  // the client's copy, but its effect has to be looked for here.
  NetProbe* onServer = net.ProbeWithNetId(0, myId);
  ASSERT_TRUE(net.devices().StepUntil([&] { return onServer->commands == 1; }, 60));
  // HP starts at 100 and the hit takes 10 off. The client's copy changes only when the field's
  // delta comes back, hence the second wait.
  EXPECT_EQ(onServer->HP.get(), 90);
  ASSERT_TRUE(net.devices().StepUntil([&] { return mine->HP.get() == 90; }, 60)) << "and the result comes back";

  // Device 2 tries to hit device 1's player: dropped, logged, counted.
  NetProbe* foreign = net.ProbeWithNetId(2, myId);
  ASSERT_NE(foreign, nullptr);
  {
    World::Scope scope(net[2]);
    foreign->Cmd<&NetProbe::CmdHit>(50);
  }
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.net(0).stats().droppedCommands == 1; }, 60));
  // The drop is already counted, but a few more steps give a command that ran after all the time
  // to show in the counters.
  net.devices().Step(4);
  EXPECT_EQ(onServer->commands, 1);
  EXPECT_EQ(onServer->HP.get(), 90);
  EXPECT_TRUE(net[0].log().Contains("does not own that object"));
  EXPECT_TRUE(net.net(2).clientConnected()) << "one stray command is not enough to be cut off";

  {
    World::Scope scope(net[2]);
    // Together with the first stray command this makes 21. The test fixes only that one is
    // tolerated and that this many are not, so the limit itself can move in between.
    for (int i = 0; i < 20; ++i) foreign->Cmd<&NetProbe::CmdHit>(1);
  }
  ASSERT_TRUE(net.devices().StepUntil([&] { return !net.net(2).clientActive(); }, 300));
  EXPECT_EQ(onServer->HP.get(), 90);
  EXPECT_TRUE(net.net(1).clientConnected()) << "the others play on";
  // The two left are the host's own client and client 1, since the host counts as a connection
  // too.
  EXPECT_EQ(net.net(0).Connections().size(), 2u);

  // The host's own client and server code run commands at once.
  NetProbe* hostPlayer = LocalPlayer(net, 0);
  World::Scope scope(net[0]);
  hostPlayer->Cmd<&NetProbe::CmdHit>(5);
  EXPECT_EQ(hostPlayer->commands, 1);
  // This player belongs to client 1, yet the call runs without an ownership check because it comes
  // from server code. Neither of these two commands needs a step before its effect is checked.
  onServer->Cmd<&NetProbe::CmdHit>(5);
  EXPECT_EQ(onServer->commands, 2);
}

TEST_P(HostAndClients, CallsReachAllClientsOrOnlyTheOwner) {
  NetDevices net(Options(3));
  ASSERT_TRUE(net.HostAndJoinAll());
  uint32_t ownedBy1 = LocalPlayer(net, 1)->netId();
  NetProbe* onServer = net.ProbeWithNetId(0, ownedBy1);
  {
    World::Scope scope(net[0]);
    onServer->Rpc<&NetProbe::RpcShout>(7);
    onServer->Target<&NetProbe::TargetTell>(9);
  }
  // These checks stand before any step, so they see only what ran inside the calls themselves.
  EXPECT_EQ(onServer->lastRpc, 7) << "a call on all clients runs on the host's own client too";
  EXPECT_EQ(onServer->targets, 0) << "a target call goes to the owner only";
  ASSERT_TRUE(net.devices().StepUntil(
      [&] { return net.ProbeWithNetId(1, ownedBy1)->rpcs == 1 && net.ProbeWithNetId(2, ownedBy1)->rpcs == 1; }, 60));
  // The wait above covers the shout alone. These steps let the target call arrive at client 1, and
  // would also let a misdirected one show up at client 2.
  net.devices().Step(4);
  EXPECT_EQ(net.ProbeWithNetId(1, ownedBy1)->lastTarget, 9);
  EXPECT_EQ(net.ProbeWithNetId(2, ownedBy1)->targets, 0);

  // A target call to the host's own player runs at once.
  NetProbe* hostPlayer = LocalPlayer(net, 0);
  World::Scope scope(net[0]);
  hostPlayer->Target<&NetProbe::TargetTell>(3);
  EXPECT_EQ(hostPlayer->lastTarget, 3);
}

TEST_P(HostAndClients, ACoalescedCallSendsOnlyTheNewestPerInterval) {
  NetDevices net(Options(2));
  ASSERT_TRUE(net.HostAndJoinAll());
  NetProbe* door = net.ProbeWithNetId(0, 1);
  {
    World::Scope scope(net[0]);
    // All five calls are made before any step, so they fall into one interval and only the last,
    // with x = 5, may go out.
    for (int i = 1; i <= 5; ++i) door->Rpc<&NetProbe::RpcPose>(engine::Vec3(float(i), 0, 0));
  }
  NetProbe* copy = net.ProbeWithNetId(1, 1);
  // The wait ends at the first pose, whatever its number. The exact count is checked after more
  // steps, so that an older pose trailing behind would be noticed.
  ASSERT_TRUE(net.devices().StepUntil([&] { return copy->poses > 0; }, 60));
  net.devices().Step(4);
  EXPECT_EQ(copy->poses, 1);
  EXPECT_EQ(copy->lastPose, engine::Vec3(5, 0, 0));
}

// A quantised pose through the real transports: within its bounds when it can be quantised,
// exactly as sent when it cannot (the receiver's checks see what the sender meant).
TEST_P(HostAndClients, AQuantisedPoseArrivesWithinItsBoundsAndAnUnquantisableOneExactly) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // An exact case may also hold values that do get quantised, such as position (1, 2, 3) or the
  // identity rotation. These come back unchanged (1 travels as 100 hundredths), so one strict
  // comparison serves the whole case. Keep to such values when adding an exact case.
  struct Case {
    const char* what;
    engine::Vec3 position, velocity;
    engine::Quat rotation;
    bool exact;
  } cases[] = {
      {"a walk", {12.345f, 0.5f, -7.891f}, {3, 0, -1.5f}, engine::math::Euler(0, 33, 0), false},
      {"far out", {-765432.1f, 10, 999999}, {0, -20, 0}, engine::math::Euler(10, -179.9f, 5), false},
      {"beyond the world", {2e6f, 0, 0}, {0, 0, 0}, engine::Quat(1, 0, 0, 0), true},
      {"not a number", {nan, 0, 0}, {nan, 0, 0}, engine::Quat(nan, 0, 0, 0), true},
      {"too fast and too long", {1, 2, 3}, {5000, 0, 0}, engine::Quat(2, 0, 0, 0), true},
  };
  NetDevices net(Options(2));
  ASSERT_TRUE(net.HostAndJoinAll());
  NetProbe* door = net.ProbeWithNetId(0, 1);
  NetProbe* copy = net.ProbeWithNetId(1, 1);
  for (const Case& c : cases) {
    // One copy receives the poses of all cases in turn, so the wait looks for a higher count than
    // before, not for a count above zero.
    int before = copy->bodies;
    {
      World::Scope scope(net[0]);
      door->Rpc<&NetProbe::RpcBody>(c.position, c.rotation, c.velocity);
    }
    ASSERT_TRUE(net.devices().StepUntil([&] { return copy->bodies > before; }, 60)) << c.what;
    const NetProbe::Body& got = copy->lastBody;
    // NaN is not equal to itself, so a plain == would fail just where the value arrived as it was
    // sent.
    auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    for (int i = 0; i < 3; ++i) {
      if (c.exact) {
        EXPECT_TRUE(same(got.position[i], c.position[i])) << c.what << " position " << i;
        EXPECT_TRUE(same(got.velocity[i], c.velocity[i])) << c.what << " velocity " << i;
      } else {
        // Floats near a million lie 0.0625 apart, so the position bound has to allow for that on
        // top of half a hundredth. The velocities are small and need only the half hundredth and a
        // little rounding.
        EXPECT_LE(std::abs(got.position[i] - c.position[i]), 0.07f) << c.what << " position " << i;
        EXPECT_LE(std::abs(got.velocity[i] - c.velocity[i]), 0.0051f) << c.what << " velocity " << i;
      }
    }
    // A quantised rotation may come back as the negated quaternion, which is the same rotation.
    // The inexact branch therefore compares the angle and not the components.
    if (c.exact)
      for (int i = 0; i < 4; ++i) EXPECT_TRUE(same(got.rotation[i], c.rotation[i])) << c.what << " rotation " << i;
    else
      EXPECT_LE(engine::math::Angle(got.rotation, c.rotation), 0.3f) << c.what;
  }
  // Raw values, NaN included, are valid on the wire and must not count as malformed messages.
  EXPECT_EQ(net.net(1).stats().closedForMalformed, 0u);
}

// A tick's newest calls go out as one batch for everyone, several datagrams long here; a call
// that leaves one client out (a relay back past its sender) is missing from that client's copy
// alone.
TEST_P(HostAndClients, ATicksLatestCallsReachEveryClientButTheOneEachLeavesOut) {
  constexpr int kCrates = 150;  // about three datagrams of poses
  // Client 3 is left out of no call and serves as the control: it must get all 150 poses.
  NetDevices net(Options(4));
  ASSERT_TRUE(net.HostAndJoinAll());
  std::vector<uint32_t> ids;
  {
    World::Scope scope(net[0]);
    for (int k = 0; k < kCrates; ++k) {
      GameObject* crate = engine::Instantiate(engine::LoadPrefab("templates/NetCrate"), {0, 0, 0}, engine::math::Identity());
      ASSERT_TRUE(net.net(0).Spawn(*crate));
      ids.push_back(crate->GetComponent<NetProbe>()->netId());
    }
  }
  auto all = [&](int i) {
    for (uint32_t id : ids)
      if (!net.ProbeWithNetId(i, id)) return false;
    return true;
  };
  // The calls wait until each client has all the crates. Otherwise a count of zero could mean that
  // the pose came before its object, and not that the client was left out.
  ASSERT_TRUE(net.devices().StepUntil([&] { return all(1) && all(2) && all(3); }, 600));
  // Crate k leaves out client 1 when k % 3 == 0, client 2 when k % 3 == 1, nobody otherwise.
  int leftOut[2] = {net.net(1).connectionId(), net.net(2).connectionId()};
  {
    World::Scope scope(net[0]);
    for (int k = 0; k < kCrates; ++k) {
      NetProbe* crate = net.ProbeWithNetId(0, ids[size_t(k)]);
      // The x coordinate repeats the crate's number, so a pose delivered to the wrong crate shows.
      // Crate 4, for example, has 4 % 3 == 1: client 2 gets nothing, clients 1 and 3 get x = 4.
      engine::Vec3 at(float(k), 0, 0);
      if (k % 3 < 2)
        crate->RpcExcept<&NetProbe::RpcBody>(leftOut[k % 3], at, engine::Quat(1, 0, 0, 0), engine::Vec3(0));
      else
        crate->Rpc<&NetProbe::RpcBody>(at, engine::Quat(1, 0, 0, 0), engine::Vec3(0));
    }
  }
  // A fixed number of steps, not a wait for a condition, because the test must also show that some
  // calls do not arrive.
  net.devices().Step(10);
  for (int i = 1; i <= 3; ++i)
    for (int k = 0; k < kCrates; ++k) {
      NetProbe* copy = net.ProbeWithNetId(i, ids[size_t(k)]);
      // Clients 1 and 2 each miss 50 of the 150 crates. A count of exactly one elsewhere also
      // rules out a pose delivered twice.
      bool expected = !(i == 1 && k % 3 == 0) && !(i == 2 && k % 3 == 1);
      ASSERT_EQ(copy->bodies, expected ? 1 : 0) << "client " << i << ", crate " << k;
      if (expected) {
        EXPECT_EQ(copy->lastBody.position, engine::Vec3(float(k), 0, 0)) << "client " << i;
      }
    }
}

TEST_P(HostAndClients, SpawnedAndDestroyedObjectsReachEveryClientAndLateJoinersGetThem) {
  NetDevices net(Options(3));
  ASSERT_TRUE(net.Host());
  net.devices().Step(2);
  ASSERT_TRUE(net.Join(1));
  // Two players are the host's and client 1's own, so client 1 has fully joined before the crate
  // is spawned.
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.Players(1).size() == 2; }, 600));
  GameObject* crate = nullptr;
  {
    World::Scope scope(net[0]);
    crate = engine::Instantiate(engine::LoadPrefab("templates/NetCrate"), {0, 1, 0}, engine::math::Identity());
    ASSERT_TRUE(net.net(0).Spawn(*crate));
    crate->GetComponent<NetProbe>()->Aim = engine::Ref<GameObject>(net.net(0).localPlayer());
  }
  uint32_t id = crate->GetComponent<NetProbe>()->netId();
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.ProbeWithNetId(1, id) != nullptr; }, 60));
  ASSERT_TRUE(net.Join(2));  // joins after the crate was spawned
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.ProbeWithNetId(2, id) != nullptr; }, 600));
  // The reference travels as a network ID and points at the same player on the client.
  NetProbe* late = net.ProbeWithNetId(2, id);
  ASSERT_TRUE(late->Aim.get());
  // The two objects live in different worlds and have different addresses, so only their network
  // IDs can be compared.
  EXPECT_EQ(engine::net::NetIdOf(late->Aim.get().get()), engine::net::NetIdOf(net.net(0).localPlayer()));

  // Client 1 already threw its copy away; the server's destroy is ignored there.
  {
    World::Scope scope(net[1]);
    net[1].Destroy(&net.ProbeWithNetId(1, id)->gameObject());
  }
  net.devices().Step();
  {
    World::Scope scope(net[0]);
    net.net(0).Destroy(*crate);
  }
  // Client 2 still holds its copy, so its disappearance shows that the destroy went out. Client 1
  // gets a destroy for an ID it no longer has, and must stay connected.
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.ProbeWithNetId(2, id) == nullptr; }, 60));
  EXPECT_EQ(net.ProbeWithNetId(1, id), nullptr);
  EXPECT_TRUE(net.net(1).clientConnected());
}

TEST_P(HostAndClients, AGameForOneDeviceTakesNobodyElse) {
  NetDevices net(Options(2));
  // The host's own client takes the single place, which leaves none for a remote one.
  ASSERT_TRUE(net.Host(/*maxConnections=*/1));
  EXPECT_EQ(net.net(0).listenPort(), 0) << "no socket at all";
  // Join reports only that the attempt began. Its failure shows later, when the client stops being
  // active.
  ASSERT_TRUE(net.Join(1));
  // Over UDP the attempt to reach a port nobody listens on gives up after its time-out.
  ASSERT_TRUE(net.devices().StepUntil(
      [&] {
        // ENet's time-out runs on the real clock, which stepping alone does not advance. With 10
        // ms per poll, 1200 polls allow about twelve seconds.
        if (GetParam()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !net.net(1).clientActive();
      },
      1200));
  EXPECT_TRUE(net.devices().StepUntil([&] { return net.Players(0).size() == 1; }, 60)) << "the host plays on alone";
  EXPECT_EQ(net.net(0).Connections().size(), 1u);
}

TEST_P(HostAndClients, ReplacingAPlayerHandsTheNewObjectToItsClient) {
  NetDevices net(Options(3));
  ASSERT_TRUE(net.HostAndJoinAll());
  NetProbe* before = LocalPlayer(net, 1);
  ASSERT_NE(before, nullptr);
  int connection = net.net(1).connectionId();
  GameObject* crate = nullptr;
  {
    World::Scope scope(net[0]);
    crate = engine::Instantiate(engine::LoadPrefab("templates/NetCrate"), {4, 0, 4}, engine::math::Identity());
    // No separate Spawn is needed: after this call the crate has a network ID and appears on the
    // clients.
    ASSERT_TRUE(net.net(0).ReplacePlayerForConnection(connection, *crate));
  }
  uint32_t id = crate->GetComponent<NetProbe>()->netId();
  EXPECT_EQ(net.net(0).PlayerOf(connection), crate);
  // Until the message arrives the local player is still the old one, so the ID must match too. The
  // null test covers a moment without any player.
  ASSERT_TRUE(net.devices().StepUntil([&] { return LocalPlayer(net, 1) && LocalPlayer(net, 1)->netId() == id; }, 120));
  EXPECT_TRUE(LocalPlayer(net, 1)->hasAuthority());
  // The old pointer is still used here, so the replaced player must stay alive on its client.
  EXPECT_FALSE(before->isLocalPlayer()) << "the old player is no longer the one it controls";
  ASSERT_NE(net.ProbeWithNetId(2, id), nullptr);
  EXPECT_FALSE(net.ProbeWithNetId(2, id)->isLocalPlayer()) << "nobody else controls it";
  // Its new owner's commands run; another client's do not.
  {
    World::Scope scope(net[1]);
    LocalPlayer(net, 1)->Cmd<&NetProbe::CmdHit>(30);
  }
  {
    World::Scope scope(net[2]);
    net.ProbeWithNetId(2, id)->Cmd<&NetProbe::CmdHit>(30);
  }
  ASSERT_TRUE(net.devices().StepUntil([&] { return crate->GetComponent<NetProbe>()->commands == 1; }, 60));
  net.devices().Step(4);
  EXPECT_EQ(crate->GetComponent<NetProbe>()->commands, 1);
  // 100 - 30 = 70. Had the other client's command run as well, HP would be 40.
  EXPECT_EQ(crate->GetComponent<NetProbe>()->HP.get(), 70);
}

// The name generator makes the runs end in InProcess and Enet instead of 0 and 1, so a failure
// names its transport.
INSTANTIATE_TEST_SUITE_P(Transports, HostAndClients, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Enet") : std::string("InProcess"); });

// A plain TEST with the transport fixed to the in-process one, so it runs once.
TEST(NetworkMessages, AMalformedMessageClosesOnlyThatConnection) {
  NetDevices net({3, false});
  ASSERT_TRUE(net.HostAndJoinAll());
  // Device 2 sends garbage straight through its transport.
  net.net(2).transport()->Send(0, engine::net::Channel::Reliable, {0x05, 22, 0xff, 0xff});
  ASSERT_TRUE(net.devices().StepUntil([&] { return !net.net(2).clientActive(); }, 120));
  EXPECT_EQ(net.net(0).stats().closedForMalformed, 1u);
  EXPECT_TRUE(net[0].log().Contains("Closing connection"));
  EXPECT_TRUE(net.net(1).clientConnected());
  // The host's and client 1's players remain.
  EXPECT_EQ(net.Players(0).size(), 2u) << "the offender's player went with it";
}

}  // namespace
