/*
 * Runs several game devices in one test process and brings them together in a networked match. The
 * NetDevices constructor first writes templates and scenes into a temporary assets folder, then
 * adds the devices, each with the lobby loaded and its manager set to one shared port. After that
 * Host starts device 0, Join connects another device to it, and HostAndJoinAll does both and steps
 * the devices until each one holds all the players. Players and ProbeWithNetId then give a test
 * one device's own copies of the networked objects.
 */
#include "tests/support/NetFixture.h"

#include <arpa/inet.h>
#include <fstream>
#include <random>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/core/World.h"

namespace support {

void NetProbe::Describe(engine::ClassBuilder<NetProbe>& c) {
  c.Command<&NetProbe::CmdHit>("CmdHit");
  c.ClientRpc<&NetProbe::RpcShout>("RpcShout");
  c.TargetRpc<&NetProbe::TargetTell>("TargetTell");
  c.ClientRpc<&NetProbe::RpcPose>("RpcPose");
  c.ClientRpc<&NetProbe::RpcBody>("RpcBody");
}
// The second argument is the direct base. The class names are also the "type" strings in the
// templates written below, so renaming a class means changing its template too.
VANTOR_COMPONENT(NetProbe, engine::net::NetworkBehaviour);
VANTOR_COMPONENT(NetProbeKind, NetProbe);
VANTOR_COMPONENT(NetPacedProbe, NetProbe);
VANTOR_COMPONENT(NetMover, engine::net::NetworkBehaviour);

namespace {
// A port nobody holds, below the kernel's ephemeral range (32768 and up here): a port the kernel
// handed out for a bind to 0 is the kind it next gives a client's socket, so a server started on it
// a moment later could find it taken by another test's bot. Drawn at random per process, so tests
// running side by side seldom try the same one, and tried before it is given.
uint16_t FreePort(int type) {
  // The process ID is mixed in so that two processes differ even if random_device gave both the
  // same value. Being static, the generator moves on between calls.
  static std::mt19937 draw(std::random_device{}() ^ uint32_t(::getpid()));
  for (int attempt = 0; attempt < 200; ++attempt) {
    const uint16_t port = uint16_t(std::uniform_int_distribution<int>(20000, 32000)(draw));
    int fd = ::socket(AF_INET, type, 0);
    if (fd < 0) break;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // The bind is the test itself: it fails while another socket of this type holds the port. The
    // socket is closed either way, so the port is only known to be free, not reserved.
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    if (free) return port;
  }
  // Everything tried was held: let the kernel choose.
  int fd = ::socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 makes the kernel pick one during bind. getsockname then writes the pick into a, in
  // network byte order, hence the ntohs at the end.
  a.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}
}  // namespace

uint16_t FreeUdpPort() { return FreePort(SOCK_DGRAM); }
uint16_t FreeTcpPort() { return FreePort(SOCK_STREAM); }

namespace {
DevicesOptions WithAssets(const std::filesystem::path& assets) {
  DevicesOptions o;
  o.assetsFolder = assets;
  return o;
}
}  // namespace

// Members are built in declaration order, so assets_ exists before devices_ takes its path. No
// device is made yet, as the files must be on disk before a lobby is loaded. The in-process
// transport can use a fixed number because it opens no real UDP port.
NetDevices::NetDevices(NetDevicesOptions options)
    : devices_(0, WithAssets(assets_.path())), port_(options.enet ? FreeUdpPort() : 7777), enet_(options.enet) {
  WriteFile(assets_.path() / "templates/NetPlayer.json",
        R"({"name": "Player", "components": [{"type": "NetworkIdentity"}, {"type": "NetProbe"}]})");
  WriteFile(assets_.path() / "templates/NetCrate.json",
        R"({"name": "Crate", "components": [{"type": "NetworkIdentity"}, {"type": "NetProbeKind"}]})");
  WriteFile(assets_.path() / "templates/NetPacedCrate.json",
        R"({"name": "PacedCrate", "components": [{"type": "NetworkIdentity"}, {"type": "NetPacedProbe"}]})");
  WriteFile(assets_.path() / "templates/NetMover.json",
        R"({"name": "Mover", "components": [{"type": "NetworkIdentity"}, {"type": "NetMover"}]})");
  WriteFile(assets_.path() / "scenes/lobby.json", R"({"objects": [{"name": "Network", "components": [
      {"type": "NetworkManager", "PlayerPrefab": "templates/NetPlayer",
       "SpawnPrefabs": ["templates/NetCrate", "templates/NetMover", "templates/NetPacedCrate"],
       "OnlineScene": "arena", "OfflineScene": "lobby", "NetworkAddress": "127.0.0.1"}]}]})");
  // The Door carries a NetProbe and an identity without coming from a template, which is what
  // keeps it out of Players.
  WriteFile(assets_.path() / "scenes/arena.json", R"({"objects": [
      {"name": "Ground"},
      {"name": "Door", "components": [{"type": "NetworkIdentity"}, {"type": "NetProbe"}]}]})");
  for (int i = 0; i < options.count; ++i) {
    engine::World& w = devices_.AddDevice();
    net(i).SetTransportKind(enet_ ? engine::net::NetworkSystem::TransportKind::Enet
                                  : engine::net::NetworkSystem::TransportKind::InProcess);
    w.LoadSceneNow("lobby");
    // The manager is part of the lobby scene, so its port can only be set once that scene has
    // loaded.
    manager(i).NetworkPort = port_;
  }
}

engine::net::NetworkManager& NetDevices::manager(int i) {
  engine::World::Scope scope(devices_[i]);
  return *devices_[i].FindObjectOfType<engine::net::NetworkManager>();
}

bool NetDevices::Host(int maxConnections) {
  engine::World::Scope scope(devices_[0]);
  return manager(0).StartHost(maxConnections);
}

bool NetDevices::Join(int i) {
  engine::World::Scope scope(devices_[i]);
  return manager(i).StartClient();
}

// Gives up at the first device that fails to start. The host counts as a player too: with three
// devices, each of the three must list 3 players before the wait ends.
bool NetDevices::HostAndJoinAll(int maxConnections, int maxRounds) {
  if (!Host(maxConnections)) return false;
  devices_.Step(2);
  for (int i = 1; i < devices_.size(); ++i)
    if (!Join(i)) return false;
  int want = devices_.size();
  return devices_.StepUntil(
      [&] {
        for (int i = 0; i < devices_.size(); ++i)
          if (int(Players(i).size()) != want) return false;
        return true;
      },
      maxRounds);
}

std::vector<NetProbe*> NetDevices::Players(int i) {
  std::vector<NetProbe*> players;
  // Filtering by template name matters, since the arena's door and spawned crates also carry a
  // NetProbe or a class derived from it.
  for (auto* identity : net(i).SpawnedObjects())
    if (identity->gameObject().templateName() == "templates/NetPlayer")
      if (auto* p = identity->gameObject().GetComponent<NetProbe>()) players.push_back(p);
  return players;
}

// Null has two meanings here: device i knows no object with this ID, or the object has no
// NetProbe, as with a NetMover.
NetProbe* NetDevices::ProbeWithNetId(int i, uint32_t netId) {
  auto* identity = net(i).FindLocalObject(netId);
  return identity ? identity->gameObject().GetComponent<NetProbe>() : nullptr;
}

}  // namespace support
