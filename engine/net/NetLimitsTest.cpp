// What a server allows each connection: command rates, the bytes waiting for it, the time it may
// take to say hello, and how soon a client that vanished frees its place.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <thread>

#include "engine/net/NetworkSystem.h"
#include "engine/net/Wire.h"
#include "engine/settings/SettingsStore.h"
#include "tests/support/NetFixture.h"

namespace {

using engine::GameObject;
using engine::World;
using engine::net::Channel;
using engine::net::NetReader;
using engine::net::NetWriter;
using engine::net::Transport;
using engine::net::TransportEvent;
using support::NetDevices;
using support::NetProbe;

NetProbe* Local(NetDevices& net, int i) {
  GameObject* p = net.net(i).localPlayer();
  return p ? p->GetComponent<NetProbe>() : nullptr;
}

bool Has(const std::vector<int>& connections, int id) {
  return std::find(connections.begin(), connections.end(), id) != connections.end();
}

// A bare connection to a host on the in-process transport, which says and reads only what a
// test makes it (an attacker, or a client that stopped reading).
class RawPeer {
 public:
  explicit RawPeer(uint16_t port) : transport_(engine::net::MakeInProcessTransport()) {
    std::string error;
    transport_->Connect("127.0.0.1", port, error);
  }
  // Reads what arrived; notes the scene the server named.
  void Read() {
    std::vector<TransportEvent> events;
    transport_->Poll(events);
    for (auto& e : events) {
      if (e.kind == TransportEvent::Kind::Disconnected) closed = true;
      if (e.kind != TransportEvent::Kind::Data) continue;
      NetReader packet(e.data);
      while (!packet.AtEnd() && packet.ok()) {
        NetReader m = packet.ReadBlock();
        if (m.ReadByte() == uint8_t(engine::net::MessageType::Scene)) {
          scene = m.ReadText();
          load = m.ReadUint();
        }
      }
    }
  }
  void SendReady() {
    NetWriter m, packet;
    m.WriteByte(uint8_t(engine::net::MessageType::Ready));
    m.WriteText(scene);
    m.WriteUint(load);
    packet.WriteBlock(m);
    transport_->Send(0, Channel::Reliable, packet.bytes());
  }
  bool closed = false;
  std::string scene;
  uint32_t load = 0;

 private:
  std::unique_ptr<Transport> transport_;
};

// The host's newest connection.
int Newest(NetDevices& net) {
  std::vector<int> ids = net.net(0).Connections();
  return ids.empty() ? -1 : ids.back();
}

// --- command rates ------------------------------------------------------------------------------

TEST(CommandRates, AFloodRunsAtItsRateAndTheFlooderIsDisconnectedWhileOthersPlayOn) {
  NetDevices net({3, false});
  ASSERT_TRUE(net.HostAndJoinAll()) << net.devices().Logs();
  int flooder = net.net(1).connectionId();
  engine::Ref<GameObject> targetObject = net.net(0).PlayerOf(flooder);  // goes with the flooder
  NetProbe* target = targetObject->GetComponent<NetProbe>();
  int ranBefore = target->commands, ran = 0;
  // 10,000 commands in five seconds: 2,000 a second against the default 100 (burst 200).
  int rounds = 0;
  for (int sent = 0; sent < 10000 && net.net(1).clientActive(); ++rounds) {
    net.devices().Step();
    if (targetObject) ran = target->commands - ranBefore;
    World::Scope scope(net[1]);
    if (NetProbe* mine = Local(net, 1))
      for (int i = 0; i < 34 && sent < 10000; ++i, ++sent) mine->Cmd<&NetProbe::CmdHit>(0);
  }
  net.devices().Step(10);
  EXPECT_FALSE(Has(net.net(0).Connections(), flooder)) << "a connection that keeps flooding is cut off";
  EXPECT_EQ(net.net(0).stats().closedForFlood, 1u);
  EXPECT_LE(ran, 200 + 100 * (rounds / 60 + 1)) << "the burst, then the rate";
  EXPECT_GT(net.net(0).stats().commandsOverRate, 1000u) << "most of the flood was dropped";
  // At most one line a second about the drops, not one per command.
  EXPECT_LE(net[0].log().Count("commands dropped over their rate"), 6u) << rounds;

  // The other client plays on: its commands run and it hears the host.
  NetProbe* other = Local(net, 2);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(net.net(2).clientConnected());
  NetProbe* otherOnServer = net.net(0).PlayerOf(net.net(2).connectionId())->GetComponent<NetProbe>();
  int before = otherOnServer->commands;
  {
    World::Scope scope(net[2]);
    other->Cmd<&NetProbe::CmdHit>(1);
  }
  ASSERT_TRUE(net.devices().StepUntil([&] { return otherOnServer->commands == before + 1; }, 30));
  {
    World::Scope scope(net[0]);
    otherOnServer->Target<&NetProbe::TargetTell>(5);
  }
  EXPECT_TRUE(net.devices().StepUntil([&] { return other->lastTarget == 5; }, 30));
}

TEST(CommandRates, ARateAboveTheLimitIsTrimmedToItWithoutADisconnect) {
  NetDevices net({2, false});
  {
    World::Scope scope(net[0]);
    net[0].settings()->SetInt("net_rate_command", 20);
    net[0].settings()->SetInt("net_burst_command", 10);
  }
  ASSERT_TRUE(net.HostAndJoinAll()) << net.devices().Logs();
  EXPECT_EQ(net.net(0).limits().rates.at("command").perSecond, 20.f);
  int conn = net.net(1).connectionId();
  NetProbe* onServer = net.net(0).PlayerOf(conn)->GetComponent<NetProbe>();
  int before = onServer->commands;
  // Two a frame for five seconds: 120 a second, six times the rate (below the flood cut-off).
  for (int frame = 0; frame < 300; ++frame) {
    {
      World::Scope scope(net[1]);
      Local(net, 1)->Cmd<&NetProbe::CmdHit>(0);
      Local(net, 1)->Cmd<&NetProbe::CmdHit>(0);
    }
    net.devices().Step();
  }
  net.devices().Step(10);
  int ran = onServer->commands - before;
  EXPECT_GE(ran, 90);
  EXPECT_LE(ran, 10 + 20 * 5 + 5) << "the burst and then the rate";
  EXPECT_TRUE(Has(net.net(0).Connections(), conn));
  EXPECT_TRUE(net.net(1).clientConnected());
}

TEST(CommandRates, TheHostsOwnCommandsAreNotLimited) {
  NetDevices net({1, false});
  ASSERT_TRUE(net.HostAndJoinAll()) << net.devices().Logs();
  NetProbe* mine = Local(net, 0);
  World::Scope scope(net[0]);
  for (int i = 0; i < 1000; ++i) mine->Cmd<&NetProbe::CmdHit>(0);
  EXPECT_EQ(mine->commands, 1000);
}

// --- the queue of each connection ---------------------------------------------------------------

TEST(SendQueues, AConnectionThatStopsReadingIsDroppedAtTheLimitWhileOthersReceive) {
  NetDevices net({2, false});
  {
    World::Scope scope(net[0]);
    net[0].settings()->SetInt("net_queue_limit", 1024 * 1024);
  }
  ASSERT_TRUE(net.HostAndJoinAll()) << net.devices().Logs();
  RawPeer stalled(net.port());
  net.devices().Step(2);
  stalled.Read();
  ASSERT_FALSE(stalled.scene.empty());
  stalled.SendReady();  // ready, so it is sent every change; then it reads nothing more
  net.devices().Step(2);
  int stalledId = Newest(net);
  ASSERT_TRUE(net.net(0).IsReady(stalledId));

  NetProbe* door = net.ProbeWithNetId(0, 1);
  NetProbe* doorOnClient = net.ProbeWithNetId(1, 1);
  size_t most = 0;
  for (int frame = 0; frame < 180; ++frame) {
    {
      World::Scope scope(net[0]);
      door->Label = std::string(16000, char('a' + frame % 26));  // 16 KB a frame, 960 KB a second
    }
    net.devices().Step();
    most = std::max(most, net.net(0).QueuedBytes(stalledId));
  }
  EXPECT_FALSE(Has(net.net(0).Connections(), stalledId)) << "a connection that cannot keep up is dropped";
  EXPECT_EQ(net.net(0).stats().closedForQueue, 1u);
  EXPECT_LE(most, size_t(1024 * 1024 + 64 * 1024)) << "its queue never grew past the limit";
  EXPECT_TRUE(net[0].log().Contains("cannot keep up"));
  EXPECT_TRUE(net.net(1).clientConnected()) << net.devices().Logs().substr(0, 4000);
  const std::string& heard = doorOnClient->Label.get();
  EXPECT_TRUE(heard.size() == 16000 && heard[0] == char('a' + 179 % 26)) << "the reader heard every change";
}

// --- the hello ----------------------------------------------------------------------------------

TEST(Hello, ConnectionsThatNeverAddAPlayerAreClosedAndTheirPlacesGoToPlayers) {
  NetDevices net({2, false});
  ASSERT_TRUE(net.Host(/*maxConnections=*/3));  // the host and two others
  net.devices().Step(2);
  RawPeer idleA(net.port()), idleB(net.port());
  net.devices().Step(2);
  ASSERT_EQ(net.net(0).Connections().size(), 3u) << "the two idle connections fill the game";
  ASSERT_TRUE(net.Join(1));
  net.devices().Step(10);
  EXPECT_FALSE(net.net(1).clientActive()) << "the game is full";

  // After the hello time-out (10 s) the idle ones are closed, and a player gets in.
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.net(0).Connections().size() == 1; }, 11 * 60))
      << net.devices().Logs();
  EXPECT_EQ(net.net(0).stats().closedForHello, 2u);
  idleA.Read();
  idleB.Read();
  EXPECT_TRUE(idleA.closed && idleB.closed);
  ASSERT_TRUE(net.Join(1));
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.Players(1).size() == 2; }, 300)) << net.devices().Logs();
  // A player that said hello is never closed for it.
  net.devices().Step(12 * 60);
  EXPECT_TRUE(net.net(1).clientConnected());
  EXPECT_EQ(net.net(0).stats().closedForHello, 2u);
}

TEST(Hello, EachStepOfTheHelloStartsTheTimeAgain) {
  NetDevices net({1, false});
  {
    World::Scope scope(net[0]);
    net[0].settings()->SetInt("net_hello_timeout", 4);
  }
  ASSERT_TRUE(net.Host(4));
  net.devices().Step(2);
  RawPeer slow(net.port());
  net.devices().Step(3 * 60);  // three seconds to load its level
  slow.Read();
  slow.SendReady();
  net.devices().Step(3 * 60);  // ready, six seconds after its connect: still in
  EXPECT_EQ(net.net(0).Connections().size(), 2u);
  net.devices().Step(2 * 60);  // but no player four seconds after ready
  EXPECT_EQ(net.net(0).Connections().size(), 1u);
  EXPECT_TRUE(net[0].log().Contains("ready but no player"));
}

// --- clients that vanish ------------------------------------------------------------------------

TEST(VanishedPeers, AClientGoneWithoutAGoodbyeFreesItsPlaceWithinThePeerTimeout) {
  NetDevices net({1, true});
  ASSERT_TRUE(net.Host(4));
  net.devices().Step(2);
  ENetHost* raw = enet_host_create(nullptr, 1, 2, 0, 0);
  ASSERT_NE(raw, nullptr);
  ENetAddress to;
  enet_address_set_host(&to, "127.0.0.1");
  to.port = net.port();
  ASSERT_NE(enet_host_connect(raw, &to, 2, 0), nullptr);
  auto pump = [&] {
    ENetEvent e;
    while (raw && enet_host_service(raw, &e, 0) > 0)
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
  };
  ASSERT_TRUE(net.devices().StepUntil(
      [&] {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return net.net(0).Connections().size() == 2;
      },
      400));
  net.devices().Step(5);
  pump();
  enet_host_destroy(raw);  // gone: no goodbye, nothing more from it
  raw = nullptr;
  auto gone = std::chrono::steady_clock::now();
  ASSERT_TRUE(net.devices().StepUntil(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return net.net(0).Connections().size() == 1;
      },
      2000));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - gone).count();
  EXPECT_LT(seconds, 2.8) << "the default peer time-out is 2 s";
  EXPECT_EQ(net.net(0).stats().closedForHello, 0u) << "it timed out, it was not closed for its hello";
}

}  // namespace
