#pragma once
// Networked test devices: a lobby scene whose NetworkManager hosts or joins an arena, with a
// probe component carrying synchronised fields, a command and calls.
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/PoseWire.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkManager.h"
#include "tests/support/Devices.h"

namespace support {

class NetProbe : public engine::net::NetworkBehaviour {
 public:
  SyncVar<int> HP{this, 100, &NetProbe::OnHPChanged};         // bit 1
  SyncVar<int> Armor{this, 0};                                // bit 2
  SyncVar<std::string> Label{this, ""};                       // bit 3
  SyncVar<engine::Ref<engine::GameObject>> Aim{this, {}};     // bit 4

  std::vector<int> hooks;  // values the HP hook received
  int commands = 0, lastRpc = 0, rpcs = 0, lastTarget = 0, targets = 0, poses = 0;

  void OnHPChanged(int hp) {
    hooks.push_back(hp);
    HP = hp;
  }
  void CmdHit(int damage) {
    ++commands;
    HP = HP - damage;
  }
  void RpcShout(int value) {
    ++rpcs;
    ++rpcsAnywhere;
    lastRpc = value;
    hpAtShout = HP.get();
  }
  int hpAtShout = 0;  // what its HP read when the last shout came
  void TargetTell(int value) {
    ++targets;
    lastTarget = value;
    lastTargetAnywhere = value;
  }
  // Outlives the probe: what a copy heard just before it was destroyed (a goodbye).
  static inline int lastTargetAnywhere = 0;
  static inline int rpcsAnywhere = 0;
  void RpcPose(engine::Vec3 position) {
    ++poses;
    lastPose = position;
  }
  engine::Vec3 lastPose{0};
  // A body's whole pose, quantised on the wire as a character's is.
  void RpcBody(engine::net::WirePosition position, engine::net::WireRotation rotation,
               engine::net::WireVelocity velocity) {
    ++bodies;
    lastBody = {position, rotation, velocity};
  }
  struct Body {
    engine::Vec3 position{0};
    engine::Quat rotation{1, 0, 0, 0};
    engine::Vec3 velocity{0};
  } lastBody;
  int bodies = 0;

  static void Describe(engine::ClassBuilder<NetProbe>& c);
};

}  // namespace support

// Only the newest pose of a send matters.
template <>
inline constexpr engine::net::Delivery engine::net::kDeliveryOf<&support::NetProbe::RpcPose> =
    engine::net::Delivery::Latest;
template <>
inline constexpr engine::net::Delivery engine::net::kDeliveryOf<&support::NetProbe::RpcBody> =
    engine::net::Delivery::Latest;

namespace support {

// A probe whose fields reach far clients at the pace of a pose.
class NetPacedProbe : public NetProbe {
 public:
  NetPacedProbe() { PaceFieldsByDistance(); }
};

// A derived kind: its field continues the numbering after the base's four.
class NetProbeKind : public NetProbe {
 public:
  SyncVar<float> Speed{this, 1.f};  // bit 5
};

// Something that moves: its position is a synchronised field.
class NetMover : public engine::net::NetworkBehaviour {
 public:
  SyncVar<engine::Vec3> Position{this, engine::Vec3(0)};  // bit 1
};

// A UDP or TCP port nobody uses right now on 127.0.0.1 (bound to port 0, noted, closed again).
uint16_t FreeUdpPort();
uint16_t FreeTcpPort();

struct NetDevicesOptions {
  int count = 2;
  bool enet = false;  // real UDP on 127.0.0.1, or the in-process transport
};

class NetDevices {
 public:
  explicit NetDevices(NetDevicesOptions options = {});
  engine::World& operator[](int i) { return devices_[i]; }
  Devices& devices() { return devices_; }
  engine::net::NetworkManager& manager(int i);
  engine::net::NetworkSystem& net(int i) { return engine::net::NetworkSystem::Of(devices_[i]); }
  uint16_t port() const { return port_; }
  const std::filesystem::path& assets() const { return assets_.path(); }

  // Device 0 hosts (with the given connection limit); the others join.
  bool HostAndJoinAll(int maxConnections = 4, int maxRounds = 600);
  bool Host(int maxConnections = 4);
  bool Join(int i);
  // Every player object device i holds, in network ID order.
  std::vector<NetProbe*> Players(int i);
  NetProbe* ProbeWithNetId(int i, uint32_t netId);

 private:
  TempFolder assets_{"vantor-net-assets"};
  Devices devices_;
  uint16_t port_;
  bool enet_;
};

}  // namespace support
