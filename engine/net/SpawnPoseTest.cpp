// A spawn's pose on both ends: the server never sends one its clients would refuse (it fixes a
// rotation up and leaves out an object it cannot place), and a client that meets a bad one
// anyway skips that object alone and keeps its connection.
#include <gtest/gtest.h>

#include <limits>

#include "engine/content/Assets.h"
#include "engine/net/NetworkSystem.h"
#include "engine/net/Wire.h"
#include "tests/support/NetFixture.h"

namespace {

using engine::GameObject;
using engine::Quat;
using engine::Vec3;
using engine::World;
using engine::net::MessageType;
using engine::net::NetWriter;
using support::NetDevices;

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. The crate starts
// from an ordinary pose; a test that wants a bad one changes it after the spawn.
GameObject* SpawnCrate(NetDevices& net, Vec3 position) {
  World::Scope scope(net[0]);
  GameObject* crate = engine::Instantiate(engine::LoadPrefab("templates/NetCrate"), position, engine::math::Identity());
  EXPECT_TRUE(net.net(0).Spawn(*crate));
  return crate;
}

uint32_t NetIdOf(GameObject* o) { return engine::net::NetIdOf(o); }

TEST(SpawnPoses, TheServerFixesARotationUpLeavesOutWhatItCannotPlaceAndTheJoinerStays) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  NetDevices net({3, false});
  ASSERT_TRUE(net.Host());
  net.devices().Step(2);
  ASSERT_TRUE(net.Join(1));
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.Players(1).size() == 2; }, 600));
  GameObject* fine = SpawnCrate(net, {1, 0, 1});
  GameObject* lost = SpawnCrate(net, {2, 0, 2});
  GameObject* far = SpawnCrate(net, {3, 0, 3});
  GameObject* tilted = SpawnCrate(net, {4, 0, 4});
  GameObject* unturned = SpawnCrate(net, {5, 0, 5});
  {
    // The poses go bad only after Spawn has succeeded and device 1 is in, so it is device 2,
    // joining afterwards, that needs them as spawns. 3e38 is finite, so only a limit on reach can
    // stop it. Quat(3, 0, 3, 0) scales down to (0.7071, 0, 0.7071, 0), a quarter turn about y; the
    // NaN rotation has no direction left to keep and is expected as the identity.
    World::Scope scope(net[0]);
    lost->transform().SetPosition({nan, 0, 0});
    far->transform().SetPosition({3e38f, 0, 0});
    tilted->transform().SetRotation(Quat(3, 0, 3, 0));  // the right turn, three times too long
    unturned->transform().SetRotation(Quat(nan, 0, 0, 0));
  }
  ASSERT_TRUE(net.Join(2));
  ASSERT_TRUE(net.devices().StepUntil([&] { return net.Players(2).size() == 3; }, 600)) << net.devices().Logs();
  net.devices().Step(5);
  engine::net::NetworkSystem& late = net.net(2);
  EXPECT_TRUE(late.clientConnected());
  EXPECT_EQ(late.stats().closedForMalformed, 0u);
  EXPECT_NE(late.FindLocalObject(NetIdOf(fine)), nullptr);
  EXPECT_EQ(late.FindLocalObject(NetIdOf(lost)), nullptr);
  EXPECT_EQ(late.FindLocalObject(NetIdOf(far)), nullptr);
  auto* seenTilted = late.FindLocalObject(NetIdOf(tilted));
  ASSERT_NE(seenTilted, nullptr);
  EXPECT_LT(engine::math::Angle(seenTilted->transform().rotation(), engine::math::Euler(0, 90, 0)), 0.01f);
  auto* seenUnturned = late.FindLocalObject(NetIdOf(unturned));
  ASSERT_NE(seenUnturned, nullptr);
  EXPECT_EQ(seenUnturned->transform().rotation(), engine::math::Identity());
  // Both lines are looked for in the server's log: the repair belongs to the sending side, before
  // the joiner reads anything.
  EXPECT_TRUE(net[0].log().Contains("left out for connection"));
  EXPECT_TRUE(net[0].log().Contains("sent upright"));
  EXPECT_TRUE(net.net(1).clientConnected()) << "the one who was there already";
}

// A crate's spawn as the server writes it: the template, no owner, and its probe's five fields.
NetWriter CrateSpawn(uint32_t netId, Vec3 position, Quat rotation) {
  NetWriter m;
  m.WriteByte(uint8_t(MessageType::Spawn));
  m.WriteUint(netId);
  m.WriteByte(0);
  m.WriteText("templates/NetCrate");
  m.WriteBool(false);
  m.WriteBool(false);
  m.WriteVec3(position);
  // Raw floats, neither quantised nor checked here, so a test can put a NaN position or a zero
  // rotation on the wire.
  m.WriteQuat(rotation);
  m.WriteUint(1);
  // The fields carry no names or types, so their order and kinds must match what the client reads
  // for the probe. They go in as a block, with their length in front.
  NetWriter state;
  state.WriteInt(100);     // HP
  state.WriteInt(0);       // Armor
  state.WriteText("box");  // Label
  state.WriteUint(0);      // Aim: nobody
  state.WriteFloat(1.f);   // Speed
  m.WriteBlock(state);
  return m;
}

TEST(SpawnPoses, AClientSkipsAnObjectWithABadPoseAndKeepsItsConnectionAndTheOthers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Bad {
    const char* what;
    Vec3 position;
    Quat rotation;
  } bad[] = {
      {"a position that is not a number", {nan, 0, 0}, Quat(1, 0, 0, 0)},
      {"an infinite position", {0, -inf, 0}, Quat(1, 0, 0, 0)},
      {"a position beyond the world's reach", {3e38f, 0, 0}, Quat(1, 0, 0, 0)},
      {"a rotation of the largest floats", {0, 0, 0}, Quat(1e30f, 0, 1e30f, 0)},
      {"no rotation", {0, 0, 0}, Quat(0, 0, 0, 0)},
  };
  NetDevices net({2, false});
  ASSERT_TRUE(net.HostAndJoinAll());
  int peer = 0;
  // Id 0 is the server's own and is passed over; what remains is the remote client.
  for (int c : net.net(0).Connections())
    if (c != 0) peer = c;
  ASSERT_GT(peer, 0);
  // Three new ids a round, 5000 to 5002, then 5003 to 5005, so a crate left from an earlier round
  // cannot satisfy a later lookup.
  uint32_t netId = 5000;
  for (const Bad& b : bad) {
    // One packet: the bad object between two good ones.
    NetWriter packet;
    // Each message is framed by its length, so the client can find the third after refusing the
    // second.
    packet.WriteBlock(CrateSpawn(netId, {1, 0, 0}, Quat(1, 0, 0, 0)));
    packet.WriteBlock(CrateSpawn(netId + 1, b.position, b.rotation));
    packet.WriteBlock(CrateSpawn(netId + 2, {2, 0, 0}, Quat(1, 0, 0, 0)));
    // Handed straight to the transport, because the server's own spawn path would repair or leave
    // out such a pose before sending.
    net.net(0).transport()->Send(peer, engine::net::Channel::Reliable, packet.bytes());
    net.devices().Step(3);
    engine::net::NetworkSystem& client = net.net(1);
    ASSERT_TRUE(client.clientConnected()) << b.what;
    EXPECT_NE(client.FindLocalObject(netId), nullptr) << b.what;
    EXPECT_EQ(client.FindLocalObject(netId + 1), nullptr) << b.what;
    EXPECT_NE(client.FindLocalObject(netId + 2), nullptr) << b.what << ": what follows still arrives";
    EXPECT_TRUE(net[1].log().Contains("Spawn of object " + std::to_string(netId + 1) + " skipped")) << b.what;
    netId += 3;
  }
  // Five refused poses and none counted as malformed: a bad value in a well-formed message costs
  // the object, not the connection.
  EXPECT_EQ(net.net(1).stats().closedForMalformed, 0u);
  EXPECT_EQ(net.Players(1).size(), 2u);

  // A spawn cut short is still a broken message: that closes the connection.
  NetWriter cut = CrateSpawn(netId, {0, 0, 0}, Quat(1, 0, 0, 0));
  std::vector<uint8_t> bytes = cut.bytes();
  // The message ends with the four-byte Speed, so one byte of it is left and the state block's
  // length promises more than remains.
  bytes.resize(bytes.size() - 3);
  NetWriter framed;
  // The prefix is the shortened size, so the frame itself is whole and the failure lies inside the
  // message, not in the packet around it.
  framed.WriteVarUint(bytes.size());
  framed.WriteBytes(bytes.data(), bytes.size());
  net.net(0).transport()->Send(peer, engine::net::Channel::Reliable, framed.bytes());
  ASSERT_TRUE(net.devices().StepUntil([&] { return !net.net(1).clientActive(); }, 60));
  EXPECT_EQ(net.net(1).stats().closedForMalformed, 1u);
}

}  // namespace
