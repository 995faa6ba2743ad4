// Writes the seed corpus for NetDecodeFuzz: one file per well-formed packet a client or the
// server really sends, in the fuzz target's input format (a route byte, then the payload).
// The net ids are those of a fresh game: the door 1, the host's player 2, the client's 3.
//
//   vantor_fuzz_net_decode_seeds fuzz/corpus/net_decode
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/net/NetworkBehaviour.h"
#include "engine/net/NetworkSystem.h"
#include "engine/net/Wire.h"
#include "tests/support/NetFixture.h"

namespace {

using engine::Quat;
using engine::Vec3;
using engine::net::MessageType;
using engine::net::NetWriter;

// Bits to be ORed into a seed's first byte, matching the masks 1, 2 and 4 that NetDecodeFuzz tests
// on it. ToServer is 0, so it is the absence of ToClient: ToClient | Unreliable gives 3, a packet
// from the server on the unreliable channel.
enum Route : uint8_t { ToServer = 0, ToClient = 1, Unreliable = 2, OneMessage = 4 };

// Calls name their method by hash, so the string must match the hashed name exactly, class prefix
// included; a misspelt one still yields a number and a seed that looks fine.
uint32_t MethodId(const char* name) { return engine::net::detail::HashName(name); }

// Starts a message with its type byte; the caller appends the fields in wire order.
NetWriter Message(MessageType type) {
  NetWriter m;
  m.WriteByte(uint8_t(type));
  return m;
}

// Command and Call messages share this layout. The arguments go last as a block of their own, with
// its length in front.
NetWriter Call(MessageType type, uint32_t netId, uint32_t index, const char* method, const NetWriter& args) {
  NetWriter m = Message(type);
  m.WriteUint(netId);
  m.WriteUint(index);
  m.WriteUint(MethodId(method));
  m.WriteBlock(args);
  return m;
}

// A crate's spawn: the template, no owner, and its one behaviour's five fields.
NetWriter SpawnCrate(uint32_t netId) {
  NetWriter m = Message(MessageType::Spawn);
  m.WriteUint(netId);
  // This byte selects how the object is named: after 0 comes a template path as text, while the
  // door spawn in main writes 1 and then a number.
  m.WriteByte(0);
  m.WriteText("templates/NetCrate");
  m.WriteBool(false);
  m.WriteBool(false);
  m.WriteVec3(Vec3(1, 2, 3));
  m.WriteQuat(Quat(1, 0, 0, 0));
  // The count of state blocks that follow, here one.
  m.WriteUint(1);
  // Values carry no tags, so the order of these writes is the only thing that ties each one to its
  // field.
  NetWriter state;
  state.WriteInt(100);     // HP
  state.WriteInt(0);       // Armor
  state.WriteText("box");  // Label
  state.WriteUint(0);      // Aim: nobody
  state.WriteFloat(1.f);   // Speed
  m.WriteBlock(state);
  return m;
}

struct Seeds {
  std::filesystem::path folder;
  int written = 0;

  // A packet of several messages.
  void Packet(const std::string& name, uint8_t route, std::initializer_list<NetWriter> messages) {
    NetWriter packet;
    // WriteBlock puts the length before each message, which gives the [varint length][message]
    // sequence the target expects when bit 2 of the route is clear.
    for (const NetWriter& m : messages) packet.WriteBlock(m);
    Write(name, route, packet);
  }
  // One message, framed by the fuzz target.
  void One(const std::string& name, uint8_t route, const NetWriter& message) { Write(name, route | OneMessage, message); }

  // The file is the route byte followed by the raw payload, with no length for the whole, since
  // the target takes everything after the first byte. A file of the same name is replaced.
  void Write(const std::string& name, uint8_t route, const NetWriter& payload) {
    std::ofstream out(folder / name, std::ios::binary);
    out.put(char(route));
    out.write(reinterpret_cast<const char*>(payload.bytes().data()), std::streamsize(payload.size()));
    ++written;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  Seeds s{argv[1]};
  std::filesystem::create_directories(s.folder);
  NetWriter ten;
  ten.WriteInt(10);
  NetWriter seven;
  seven.WriteInt(7);
  NetWriter pose;
  pose.WriteVec3(Vec3(4, 0, -4));

  // Client -> server.
  NetWriter ready = Message(MessageType::Ready);
  ready.WriteText("arena");
  s.Packet("to-server-ready", ToServer, {ready});
  // AddPlayer has no fields, so its message is the type byte alone.
  s.Packet("to-server-ready-and-add-player", ToServer, {ready, Message(MessageType::AddPlayer)});
  s.Packet("to-server-command-own-player", ToServer, {Call(MessageType::Command, 3, 0, "NetProbe.CmdHit", ten)});
  // Net id 2 is the host's player, so here the client commands an object that is not its own.
  s.Packet("to-server-command-foreign", ToServer, {Call(MessageType::Command, 2, 0, "NetProbe.CmdHit", ten)});
  s.One("to-server-command-one", ToServer, Call(MessageType::Command, 3, 0, "NetProbe.CmdHit", ten));

  // Server -> client.
  NetWriter welcome = Message(MessageType::Welcome);
  welcome.WriteUint(1);
  NetWriter scene = Message(MessageType::Scene);
  scene.WriteText("arena");
  s.Packet("to-client-welcome-scene", ToClient, {welcome, scene});
  NetWriter destroy = Message(MessageType::Destroy);
  destroy.WriteUint(50);
  NetWriter sync = Message(MessageType::Sync);
  sync.WriteUint(1);
  sync.WriteUint(0);
  NetWriter delta;
  // One bit per field in spawn order: 1 | 4 is 5, bits 0 and 2. Only the marked fields follow,
  // lowest bit first, so 40 is HP and "north" is Label.
  delta.WriteVarUint(1 | 4);  // HP and Label
  delta.WriteInt(40);
  delta.WriteText("north");
  sync.WriteBlock(delta);
  // Destroy names the crate spawned first in this packet, so the order matters; the sync between
  // them aims at the door, net id 1.
  s.Packet("to-client-spawn-sync-destroy", ToClient, {SpawnCrate(50), sync, destroy});
  s.One("to-client-spawn-one", ToClient, SpawnCrate(51));
  s.One("to-client-sync-one", ToClient, sync);
  s.Packet("to-client-sync-unreliable", ToClient | Unreliable, {sync});
  s.Packet("to-client-rpc", ToClient, {Call(MessageType::Call, 1, 0, "NetProbe.RpcShout", seven)});
  s.Packet("to-client-target", ToClient, {Call(MessageType::Call, 3, 0, "NetProbe.TargetTell", seven)});
  s.Packet("to-client-pose-unreliable", ToClient | Unreliable, {Call(MessageType::Call, 1, 0, "NetProbe.RpcPose", pose)});
  // A body's pose, quantised (PoseWire.h), and one that travels as its exact floats.
  NetWriter body;
  engine::net::detail::WriteArgs<&support::NetProbe::RpcBody>(body, Vec3(4.25f, 0, -4), engine::math::Euler(0, 120, 0),
                                                               Vec3(3, 0, 0));
  s.Packet("to-client-body-unreliable", ToClient | Unreliable, {Call(MessageType::Call, 1, 0, "NetProbe.RpcBody", body)});
  NetWriter rawBody;
  // Two million units out, a quaternion of length 2 and a speed of 5000 are what make this the
  // exact-float case.
  engine::net::detail::WriteArgs<&support::NetProbe::RpcBody>(rawBody, Vec3(2e6f, 0, 0), Quat(2, 0, 0, 0),
                                                               Vec3(5000, 0, 0));
  // One adds OneMessage, so the route byte is 1 | 2 | 4 = 7, the only seed with all three bits
  // set.
  s.One("to-client-body-exact-one", ToClient | Unreliable, Call(MessageType::Call, 1, 0, "NetProbe.RpcBody", rawBody));
  NetWriter local = Message(MessageType::LocalPlayer);
  // This names the host's player, not the client's own 3.
  local.WriteUint(2);
  s.Packet("to-client-local-player", ToClient, {local});
  NetWriter spawnDoor = Message(MessageType::Spawn);
  spawnDoor.WriteUint(60);
  spawnDoor.WriteByte(1);
  spawnDoor.WriteUint(1);
  spawnDoor.WriteBool(false);
  spawnDoor.WriteBool(false);
  spawnDoor.WriteVec3(Vec3(0));
  spawnDoor.WriteQuat(Quat(1, 0, 0, 0));
  spawnDoor.WriteUint(1);
  NetWriter doorState;
  doorState.WriteInt(55);     // HP
  doorState.WriteInt(3);      // Armor
  doorState.WriteText("");    // Label
  doorState.WriteUint(2);     // Aim: the host's player
  spawnDoor.WriteBlock(doorState);
  s.One("to-client-spawn-scene-object", ToClient, spawnDoor);
  std::printf("wrote %d seeds to %s\n", s.written, s.folder.c_str());
  return 0;
}
