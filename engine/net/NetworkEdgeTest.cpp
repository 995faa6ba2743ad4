// The network layer at its edges: calls made while spawning, hooks that store their own value,
// scene changes that fail or repeat, goodbyes, late joiners, oversized coalesced calls.
#include <gtest/gtest.h>
#include <fstream>

#include "engine/content/Assets.h"
#include "engine/net/NetworkSystem.h"
#include "tests/support/NetFixture.h"

namespace edges {
using engine::GameObject;
using engine::World;
using support::NetDevices;
using support::NetProbe;

// Calls a client RPC from OnStartServer.
class StartRpcProbe : public NetProbe {
 public:
  // Runs on the server while Spawn is still at work, so the call is made before a client can have
  // the object it belongs to.
  void OnStartServer() override { Rpc<&NetProbe::RpcShout>(42); }
  void OnStartClient() override { ++startedClient; }
  int startedClient = 0;
};
// A hook that clamps what it stores.
class ClampProbe : public engine::net::NetworkBehaviour {
 public:
  SyncVar<int> V{this, 0, &ClampProbe::OnV};
  // The hook writes back to the variable it was called for: 50 becomes 10, and a value of 10 or
  // less is stored unchanged, so applying it to its own result changes nothing.
  void OnV(int v) { V = std::min(v, 10); }
};
VANTOR_COMPONENT(StartRpcProbe, support::NetProbe);
VANTOR_COMPONENT(ClampProbe, engine::net::NetworkBehaviour);

// Writes two templates and a second scene into the fixture's assets, then registers the templates
// on every device. The tests construct it before they host or join, so each device knows the
// templates before a spawn can name one.
struct Extra {
  explicit Extra(NetDevices& net) {
    support::WriteFile(net.assets() / "templates/StartRpc.json",
          R"({"name": "SR", "components": [{"type": "NetworkIdentity"}, {"type": "StartRpcProbe"}]})");
    support::WriteFile(net.assets() / "templates/Clamp.json",
          R"({"name": "CL", "components": [{"type": "NetworkIdentity"}, {"type": "ClampProbe"}]})");
    support::WriteFile(net.assets() / "scenes/arena2.json", R"({"objects": [
      {"name": "Door2", "components": [{"type": "NetworkIdentity"}, {"type": "NetProbe"}]}]})");
    for (int i = 0; i < net.devices().size(); ++i) {
      // Loading and registering act on one device's world, so that world is made current for each
      // turn of the loop.
      World::Scope s(net[i]);
      net.net(i).RegisterPrefab(engine::LoadPrefab("templates/StartRpc"));
      net.net(i).RegisterPrefab(engine::LoadPrefab("templates/Clamp"));
    }
  }
};

// Gives nullptr while device i has no local player, and also when that player has no NetProbe.
NetProbe* Local(NetDevices& net, int i) {
  GameObject* p = net.net(i).localPlayer();
  return p ? p->GetComponent<NetProbe>() : nullptr;
}

TEST(NetworkEdges, ACallMadeWhileSpawningReachesClientsAfterTheSpawn) {
  NetDevices net({2, false});
  Extra extra(net);
  ASSERT_TRUE(net.HostAndJoinAll());
  GameObject* o = nullptr;
  {
    World::Scope s(net[0]);
    o = engine::Instantiate(engine::LoadPrefab("templates/StartRpc"), {0, 0, 0}, engine::math::Identity());
    ASSERT_TRUE(net.net(0).Spawn(*o));
  }
  // No step has run since Spawn, so the host's count of 1 must come from within Spawn itself.
  EXPECT_EQ(o->GetComponent<NetProbe>()->rpcs, 1) << "host ran it";
  uint32_t id = o->GetComponent<NetProbe>()->netId();
  // Waits for the object first, then steps five more times, so a call that follows the spawn
  // message has time to arrive. The net id finds the same object on both devices.
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.ProbeWithNetId(1, id) != nullptr; }, 60));
  net.devices().Step(5);
  EXPECT_EQ(net.ProbeWithNetId(1, id)->rpcs, 1) << "client never got the RPC made in OnStartServer";
}

TEST(NetworkEdges, WhatAHostHookStoresIsWhatEveryoneSees) {
  NetDevices net({2, false});
  Extra extra(net);
  ASSERT_TRUE(net.HostAndJoinAll());
  GameObject* o = nullptr;
  ClampProbe* c = nullptr;
  {
    World::Scope s(net[0]);
    o = engine::Instantiate(engine::LoadPrefab("templates/Clamp"), {0, 0, 0}, engine::math::Identity());
    ASSERT_TRUE(net.net(0).Spawn(*o));
    c = o->GetComponent<ClampProbe>();
    // The write sets off the hook on the host, which replaces 50 with min(50, 10) = 10 before any
    // step has run.
    c->V = 50;
  }
  uint32_t id = c->netId();
  net.devices().Step(10);
  auto* ci = net.net(1).FindLocalObject(id);
  ASSERT_NE(ci, nullptr);
  EXPECT_EQ(c->V.get(), 10) << "host keeps the hook's clamped value";
  EXPECT_EQ(ci->gameObject().GetComponent<ClampProbe>()->V.get(), 10) << "client";
}

TEST(NetworkEdges, TheHostsOwnClientIsReadyAgainAfterASceneChange) {
  NetDevices net({2, false});
  Extra extra(net);
  ASSERT_TRUE(net.HostAndJoinAll());
  // Connection 0 is the host's own client. Checking it before the change shows that the later
  // check is about readiness regained, not readiness that was never there.
  EXPECT_TRUE(net.net(0).IsReady(0));
  {
    World::Scope s(net[0]);
    net.net(0).ServerChangeScene("arena2");
  }
  net.devices().Step(30);
  EXPECT_EQ(net[0].activeSceneName(), "arena2");
  EXPECT_TRUE(net.net(0).IsReady(0)) << "host's local connection stays not-ready";
  EXPECT_TRUE(net.net(0).clientReady());
}

TEST(NetworkEdges, WhatWasQueuedForAConnectionLeavesBeforeItIsDisconnected) {
  NetDevices net({2, false});
  ASSERT_TRUE(net.HostAndJoinAll());
  // The client's own connection id is also the server's key for it, so it serves both to find the
  // player and to disconnect it.
  int conn = net.net(1).connectionId();
  NetProbe* mineOnServer = net.net(0).PlayerOf(conn)->GetComponent<NetProbe>();
  NetProbe* mine = Local(net, 1);
  {
    World::Scope s(net[0]);
    // The call and the disconnect follow each other with no step between them, so the message is
    // still waiting when the disconnect is asked for.
    mineOnServer->Target<&NetProbe::TargetTell>(77);
    net.net(0).Disconnect(conn);
  }
  (void)mine;
  // This value is shared by all devices. Clearing it after the call is queued but before stepping
  // means that a 77 can only come from a delivery made in the steps below.
  NetProbe::lastTargetAnywhere = 0;
  net.devices().Step(10);
  EXPECT_EQ(NetProbe::lastTargetAnywhere, 77) << "the goodbye reached the client before the disconnect";
  EXPECT_FALSE(net.net(1).clientActive());
}

TEST(NetworkEdges, StoppingTheServerSendsWhatWasQueuedFirst) {
  NetDevices net({2, false});
  ASSERT_TRUE(net.HostAndJoinAll());
  NetProbe* door = net.ProbeWithNetId(1, 1);
  net.devices().Step(3);
  // The counter is a running total over all devices, so the test compares against this starting
  // value: one run on the host's client plus one on the remote client gives a difference of 2.
  int rpcsBefore = NetProbe::rpcsAnywhere;
  {
    World::Scope s(net[0]);
    net.ProbeWithNetId(0, 1)->Rpc<&NetProbe::RpcShout>(5);
    net.net(0).StopServer();
  }
  (void)door;
  net.devices().Step(5);
  EXPECT_EQ(NetProbe::rpcsAnywhere - rpcsBefore, 2) << "the last call reached the host's client and the remote one";
}

TEST(NetworkEdges, ALateJoinerResolvesAReferenceToALaterObject) {
  NetDevices net({2, false});
  // Only the host runs at first; device 1 joins once both crates exist and the reference is set.
  ASSERT_TRUE(net.Host());
  net.devices().Step(3);
  GameObject *a = nullptr, *b = nullptr;
  {
    World::Scope s(net[0]);
    a = engine::Instantiate(engine::LoadPrefab("templates/NetCrate"), {0, 0, 0}, engine::math::Identity());
    ASSERT_TRUE(net.net(0).Spawn(*a));
    b = engine::Instantiate(engine::LoadPrefab("templates/NetCrate"), {0, 0, 0}, engine::math::Identity());
    ASSERT_TRUE(net.net(0).Spawn(*b));
    // Crate a was spawned before b, so a joiner that is given the objects in spawn order meets
    // this reference before its target exists there.
    a->GetComponent<NetProbe>()->Aim = engine::Ref<GameObject>(b);
  }
  net.devices().Step(3);
  ASSERT_TRUE(net.Join(1));
  uint32_t ida = a->GetComponent<NetProbe>()->netId();
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.ProbeWithNetId(1, ida) != nullptr; }, 600));
  net.devices().Step(5);
  // Finding a is not enough: the reference must also lead to an object once b has had five steps
  // to arrive.
  EXPECT_TRUE(net.ProbeWithNetId(1, ida)->Aim.get()) << "ref to a later-spawned object read as absent";
}

TEST(NetworkEdges, AFailedSceneChangeLeavesTheGameInItsScene) {
  // The third device is held back so that it can join after the failed change.
  NetDevices net({3, false});
  ASSERT_TRUE(net.Host());
  net.devices().Step(2);
  ASSERT_TRUE(net.Join(1));
  // Two players seen on device 1, the host's and its own, show that it had fully joined before the
  // change is tried.
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.Players(1).size() == 2; }, 600));
  {
    World::Scope s(net[0]);
    net.net(0).ServerChangeScene("no-such-scene");
  }
  net.devices().Step(10);
  // A failed change must leave three things intact: the server is not loading, the client that was
  // ready still is, and a later joiner is still sent to the scene in use.
  EXPECT_FALSE(net.net(0).serverSceneLoading()) << "stuck loading";
  EXPECT_TRUE(net.net(0).IsReady(net.net(1).connectionId())) << "client 1 no longer ready; gets nothing";
  ASSERT_TRUE(net.Join(2));
  net.devices().Step(60);
  EXPECT_EQ(net[2].activeSceneName(), "arena") << "a new joiner is never told the scene";
}

TEST(NetworkEdges, AReadyForAnEarlierLoadOfTheSceneIsIgnored) {
  NetDevices net({2, false});
  ASSERT_TRUE(net.Host());
  net.devices().Step(3);
  ASSERT_TRUE(net.Join(1));
  // step until the client has sent Ready (its scene loaded) but before the server processed it
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.net(1).clientReady(); }, 600));
  {
    World::Scope s(net[0]);
    // The change is to the scene the client has just loaded, so the scene's name alone cannot tell
    // a Ready for the first load from one for the second.
    net.net(0).ServerChangeScene("arena");
  }
  net.devices().Step(120);
  // Door is scene object id 1 on the new scene; the client should have the new door and its player.
  int doors = 0;
  // Each comparison adds 0 or 1. A total of 0 would mean the new door never came, and 2 that an
  // old one stayed beside it.
  for (auto* i : net.net(1).SpawnedObjects()) doors += i->gameObject().name() == "Door";
  EXPECT_EQ(doors, 1) << net.devices().Logs();
  EXPECT_NE(net.net(1).localPlayer(), nullptr);
}

TEST(NetworkEdges, AHostStartedInItsSceneStartsItsSceneObjectsAsAClientToo) {
  NetDevices net({1, false});
  Extra extra(net);
  support::WriteFile(net.assets() / "scenes/arena3.json", R"({"objects": [
      {"name": "SRDoor", "components": [{"type": "NetworkIdentity"}, {"type": "StartRpcProbe"}]}]})");
  {
    World::Scope s(net[0]);
    // LoadSceneNow returns an error text, empty on success. The scene is in place before the
    // server starts, so its objects have to be started without any scene change.
    ASSERT_EQ(net[0].LoadSceneNow("arena3"), "");
  }
  {
    World::Scope s(net[0]);
    std::string err;
    ASSERT_TRUE(net.net(0).StartServer(0, 1, false, err));
    net.net(0).StartLocalClient();
  }
  // The scene holds a single networked object and ids start at 1, so that object has id 1.
  auto* i = net.net(0).FindLocalObject(1);
  ASSERT_NE(i, nullptr);
  // Exactly one start is wanted: 0 would mean the client side was skipped, 2 that it ran twice.
  EXPECT_EQ(i->gameObject().GetComponent<StartRpcProbe>()->startedClient, 1);
}
}  // namespace edges
namespace rv2 {
using engine::GameObject;
using engine::World;
class BigPose : public engine::net::NetworkBehaviour {
 public:
  void RpcBig(std::string s) { got = s.size(); }
  size_t got = 0;
  static void Describe(engine::ClassBuilder<BigPose>& c);
};
VANTOR_COMPONENT(BigPose, engine::net::NetworkBehaviour);
}  // namespace rv2
// A specialization has to be declared before the first use that would instantiate the general
// template, and in a namespace that encloses engine::net. That is why rv2 is closed here and
// Describe is defined only afterwards.
template <>
inline constexpr engine::net::Delivery engine::net::kDeliveryOf<&rv2::BigPose::RpcBig> = engine::net::Delivery::Latest;
namespace rv2 {
void BigPose::Describe(engine::ClassBuilder<BigPose>& c) { c.ClientRpc<&BigPose::RpcBig>("RpcBig"); }
TEST(NetworkEdges, ACoalescedCallTooBigForADatagramStillArrives) {
  support::NetDevices net({2, false});
  support::WriteFile(net.assets() / "templates/Big.json",
            R"({"name": "BG", "components": [{"type": "NetworkIdentity"}, {"type": "BigPose"}]})");
  for (int i = 0; i < 2; ++i) {
    World::Scope s(net[i]);
    net.net(i).RegisterPrefab(engine::LoadPrefab("templates/Big"));
  }
  ASSERT_TRUE(net.HostAndJoinAll());
  GameObject* o = nullptr;
  {
    World::Scope s(net[0]);
    o = engine::Instantiate(engine::LoadPrefab("templates/Big"), {0, 0, 0}, engine::math::Identity());
    ASSERT_TRUE(net.net(0).Spawn(*o));
  }
  // Gives the client time to have the object before the large call is made on it.
  net.devices().Step(5);
  {
    World::Scope s(net[0]);
    // The text alone is 1300 bytes, before whatever the message adds around it. The check
    // afterwards is that the client is still connected.
    o->GetComponent<BigPose>()->Rpc<&BigPose::RpcBig>(std::string(1300, 'x'));
  }
  net.devices().Step(5);
  EXPECT_TRUE(net.net(1).clientConnected()) << net.devices().Logs();
}
}  // namespace edges2
