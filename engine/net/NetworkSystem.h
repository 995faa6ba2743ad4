#pragma once
// NetworkSystem: a device's side of a networked game. On a server it keeps the connections,
// spawns objects to ready clients, sends field deltas and calls; on a client it applies them.
// A host is both in one world: its own client is connection 0 and shares the server's objects.
//
// Messages (every packet is a run of [varint length][message]; a message is its type, then):
//   server -> client
//     1 Welcome      connection id (varint)
//     2 Scene        scene name (text), load number (varint): load it, then answer Ready
//     3 Spawn        net id, kind (0 template: asset name text | 1 scene object: scene id varint),
//                    owned (bool), local player (bool), position, rotation,
//                    behaviour count, then each behaviour's full state as a block
//     4 Destroy      net id
//     5 Sync         net id, behaviour index, block: dirty mask (varint) then the masked fields
//     6 Call         net id, behaviour index, method id (varint), block: arguments
//     7 LocalPlayer  net id: this client now owns and controls that object
//     8 Unspawn      net id: the object went out of this client's sight (it still exists): an
//                    object made from a template goes, a scene object hides until spawned again
//   client -> server
//     20 Ready       scene name (text), the load number it answers (varint)
//     21 AddPlayer   (nothing)
//     22 Command     net id, behaviour index, method id, block: arguments
// A reliable message is at most 64 KB, a packet on the unreliable channel at most 1,200 bytes.
// A message that does not parse, or breaks these caps, closes its connection. A Spawn that parses
// but carries a pose no client takes (SpawnPoseIsSane) loses only that object: the server leaves
// such an object out, and a client skips it, each with a log line.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/FieldCodec.h"
#include "engine/core/World.h"
#include "engine/net/CommandRate.h"
#include "engine/net/InterestGrid.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/Transport.h"
#include "engine/net/Wire.h"

namespace engine::net {

class NetworkIdentity;
class NetworkBehaviour;
struct NetMethod;

enum class MessageType : uint8_t {
  Welcome = 1, Scene = 2, Spawn = 3, Destroy = 4, Sync = 5, Call = 6, LocalPlayer = 7, Unspawn = 8,
  Ready = 20, AddPlayer = 21, Command = 22,
};

inline constexpr size_t kMaxReliableMessage = 64 * 1024;
inline constexpr size_t kMaxUnreliablePacket = 1200;
// Commands a connection may send for objects it does not own before it is disconnected.
inline constexpr int kMaxForeignCommands = 16;
// Furthest a spawned object may stand from the origin on any axis.
inline constexpr float kMaxSpawnCoordinate = 1e6f;

// A spawn's pose as every client takes it: a finite position within kMaxSpawnCoordinate and a
// finite rotation of about unit length (the server sends it normalised).
bool SpawnPoseIsSane(Vec3 position, Quat rotation);

// What a server allows each connection. StartServer reads them from the device's settings store
// (the key beside each, a number), so a server's owner tunes them without a build.
struct NetLimits {
  // Reliable bytes waiting for one connection (ours and the transport's) before it is dropped:
  // a client that cannot keep up is cut off, not buffered for ever.
  size_t queueLimit = 4 * 1024 * 1024;  // net_queue_limit (bytes)
  // Seconds a connection may take from its connect, or from its last step of the hello
  // (ready, then a player), to having a player; 0 never closes one.
  float helloTimeout = 10;              // net_hello_timeout
  // Seconds of silence after which a client that vanished without a goodbye is gone.
  float peerTimeout = 2;                // net_peer_timeout
  // A connection sending a family's commands at floodFactor times its rate for floodSeconds
  // seconds in a row is disconnected (below that its extra commands are only dropped).
  float floodFactor = 10;               // net_flood_factor
  int floodSeconds = 3;                 // net_flood_seconds
  // Per command family (CommandRate): net_rate_<family>, net_burst_<family>.
  std::map<std::string, CommandRate> rates;
};

// What a server or client tells the game about (the network manager implements it).
class NetworkEvents {
 public:
  virtual ~NetworkEvents() = default;
  virtual void OnServerConnect(int /*connection*/) {}
  virtual void OnServerReady(int connection) = 0;
  virtual void OnServerAddPlayer(int connection) = 0;
  virtual void OnServerDisconnect(int /*connection*/) {}
  virtual void OnClientConnect() {}
  virtual void OnClientDisconnect() {}
  // A client's level has loaded and its components have started (so every template they
  // register for spawning is known): the manager reports ready, and the server's spawns follow.
  virtual void OnClientSceneChanged() {}
};

namespace detail {
// What a server keeps of each connection: NetworkSystem's own, named here so that an identity
// can list the connections that see it.
// A connection's allowance of one command family.
struct CommandBucket {
  float tokens = 0;
  double refilled = 0;      // when tokens were last topped up
  double windowStart = 0;   // the current second of the flood count
  int inWindow = 0;         // commands that arrived in it
  int floodedWindows = 0;   // seconds in a row at the flood rate
};
struct ServerConnection {
  int id = 0;
  bool local = false;
  bool ready = false;
  int foreignCommands = 0;
  std::map<std::string, CommandBucket> buckets;  // by command family
  double lastDropLog = -1e9;
  int droppedSinceLog = 0;
  double helloSince = 0;     // its connect, or its last step of the hello
  bool helloDone = false;    // it has had a player
  bool overQueue = false;    // over the queue limit: closed at the end of the frame
  Ref<GameObject> player;
  NetWriter reliable;
  // What its client has spawned, by network ID (an identity leaves every list it is in as it
  // is destroyed, so the pointers hold).
  std::unordered_map<uint32_t, NetworkIdentity*> sees;
  // Where it looks from: its player's position at the last look, kept while it has none.
  Vec3 viewpoint{0};
  bool hasViewpoint = false;
  bool lookNow = true;  // looks round at the next send, whatever its turn
  std::vector<uint8_t> unreliable;  // the datagram being filled for it
};
}  // namespace detail

class NetworkSystem : public WorldSystem {
 public:
  enum class TransportKind { Enet, InProcess };

  struct Stats {
    uint64_t packetsSent = 0, bytesSent = 0, packetsReceived = 0, bytesReceived = 0;
    uint64_t droppedCommands = 0, closedForMalformed = 0;
    uint64_t commandsOverRate = 0, closedForFlood = 0, closedForQueue = 0, closedForHello = 0;
    // Objects spawned to a client as they came into its sight, and taken away as they left it.
    uint64_t cameIntoSight = 0, wentOutOfSight = 0;
  };

  explicit NetworkSystem(World& world);
  ~NetworkSystem() override;

  // The world's network system, made on first use.
  static NetworkSystem& Of(World& world);
  // The current world's, or nullptr when it has none.
  static NetworkSystem* Current();

  void SetTransportKind(TransportKind kind) { transportKind_ = kind; }
  TransportKind transportKind() const { return transportKind_; }
  void SetEvents(NetworkEvents* events) { events_ = events; }
  // State and calls leave this many times a second, batched per peer.
  void SetSendRate(float perSecond) { sendInterval_ = perSecond > 0 ? 1.f / perSecond : 0.f; }
  // How far a client sees objects around its player, for every level this device serves, in
  // place of the level's own NetworkInterest radius; 0 shows every client every object.
  // Takes effect at once on a running server: every client's sight is brought up to date at
  // the next send.
  void SetInterestRadius(std::optional<float> radius);
  // The radius the level being served shows its clients (0: every object to every client).
  // Objects come into a client's sight within it and leave past leaveRadius(); a client always
  // has the objects marked AlwaysVisible, its own, and the objects its player rides in.
  float interestRadius() const { return interestRadius_; }
  float leaveRadius() const;
  // Server: whether `connection`'s client has that object spawned now (the host's own client
  // has every object).
  bool Observes(int connection, const NetworkIdentity& identity) const;

  // --- starting and stopping ------------------------------------------------------------------
  // A server for up to maxConnections connections, its own client included when it is a host.
  // With listen false (a game for this device alone) no socket is opened.
  bool StartServer(uint16_t port, int maxConnections, bool listen, std::string& error);
  // The host's own client, sharing the server's objects: connection 0.
  void StartLocalClient();
  bool StartClient(const std::string& address, uint16_t port, std::string& error);
  void StopServer();
  void StopClient();
  bool serverActive() const { return serverActive_; }
  bool clientActive() const { return clientActive_; }
  bool localClientActive() const { return serverActive_ && localClient_; }
  bool isHost() const { return localClientActive(); }
  bool clientConnected() const { return clientConnected_; }
  // The port the server listens on (0 for none).
  uint16_t listenPort() const;
  Transport* transport() const { return transport_.get(); }

  // --- templates ------------------------------------------------------------------------------
  void RegisterPrefab(const Prefab& prefab);
  const Prefab* FindPrefab(const std::string& assetName) const;

  // --- objects (server) -----------------------------------------------------------------------
  // Spawns an object on every ready client; `owner` is the connection that owns it, or -1.
  bool Spawn(GameObject& object, int owner = -1);
  // Destroys a spawned object here and on every client.
  void Destroy(GameObject& object);
  // Makes `object` the connection's player: spawned if it was not, owned and controlled by it.
  bool ReplacePlayerForConnection(int connection, GameObject& object);
  NetworkIdentity* FindLocalObject(uint32_t netId) const;
  std::vector<NetworkIdentity*> SpawnedObjects() const;
  GameObject* PlayerOf(int connection) const;
  std::vector<int> Connections() const;
  bool IsReady(int connection) const;
  void Disconnect(int connection);
  // The server names the online scene; every connected client loads it and answers Ready.
  void ServerChangeScene(const std::string& sceneName);
  bool serverSceneLoading() const { return serverSceneLoading_; }
  const std::string& serverScene() const { return serverScene_; }
  // The standard ready handling: the connection gets every spawned object, now and from then on.
  void SetClientReady(int connection);

  // --- client ---------------------------------------------------------------------------------
  // The server's id for this client's connection (0 on a host), -1 before the welcome.
  int connectionId() const { return connectionId_; }
  bool clientReady() const { return clientReady_; }
  void ClientReady();
  void ClientAddPlayer();
  GameObject* localPlayer() const;

  // --- for NetworkBehaviour -------------------------------------------------------------------
  void SendCommand(NetworkBehaviour& from, const NetMethod& method, const NetWriter& args);
  void SendCall(NetworkBehaviour& from, const NetMethod& method, const NetWriter& args, int onlyConnection,
                int exceptConnection = -1);
  // Server: the remote connection whose command is running right now, or -1 (server code, the
  // host's own client, or no command at all).
  int commandSender() const { return commandSender_; }
  void MarkDirty(NetworkIdentity& identity);
  void IdentityDestroyed(NetworkIdentity& identity);

  // Sends a raw datagram from the transport's socket now and then every `interval` seconds
  // (relay registration and claim), until the server or client stops.
  void SetKeepalive(std::string address, uint16_t port, std::vector<uint8_t> datagram, float interval);

  // The limits this server started with (see NetLimits).
  const NetLimits& limits() const { return limits_; }
  // Reliable bytes waiting for a connection: queued here and not yet taken in by the transport.
  size_t QueuedBytes(int connection) const;

  const Stats& stats() const { return stats_; }
  void ResetStats() { stats_ = {}; }

  void FrameBegin() override;
  void LateFrame() override;
  void FrameEnd() override;

 private:
  using Bucket = detail::CommandBucket;
  using Connection = detail::ServerConnection;
  // Server: the newest call of an object's method this send interval (Delivery::Latest), for
  // every ready client but `except`. The flush builds them into packets once and hands the same
  // bytes to each connection (one that a call leaves out gets its packet without that call).
  struct LatestKey {
    uint32_t netId;
    int component;
    uint32_t method;
    auto operator<=>(const LatestKey&) const = default;
  };
  struct LatestCall {
    std::vector<uint8_t> message;
    int except = -1;
  };

  std::unique_ptr<Transport> MakeTransport() const;
  void HandleServerEvent(TransportEvent& event);
  void HandleClientEvent(TransportEvent& event);
  bool HandleServerMessage(Connection& from, NetReader& r);
  bool HandleClientMessage(NetReader& r);
  void OnSceneLoaded(Scene& scene);
  void QueueScene(Connection& c);
  void CheckServerLoad();
  void SendSpawn(Connection& c, NetworkIdentity& identity);
  void Queue(Connection& c, const NetWriter& message);
  void QueueToServer(const NetWriter& message);
  void Flush();
  void FlushConnection(Connection& c);
  void FlushLatest();
  // The newest calls, each to the connections that see its object, in datagrams of their own:
  // a near observer at every send, a far one at every few (the newest it lacks, then).
  void FlushLatestInSight();
  bool DueNow(const Connection& c, const NetworkIdentity& identity) const;
  // Paced fields: the delta of `mask` to one observer; what an observer is owed, sent when due
  // (or at once with `now`, ahead of a call); the objects still owing, revisited each send.
  void QueueDelta(Connection& c, NetworkIdentity& identity, NetworkBehaviour& behaviour, uint64_t mask);
  bool SendOwedFields(NetworkIdentity& identity, NetworkIdentity::Observer& o, bool now);
  void SendOwedFieldsOfAll();
  // Interest: what each client should have spawned, brought up to date at a send.
  void ChooseInterest(Scene* scene);
  bool InSight(const Connection& c, const NetworkIdentity& identity) const;
  bool AlwaysSees(const Connection& c, const NetworkIdentity& identity) const;
  void UpdateInterest();
  void LookAround(Connection& c);
  void Rebin(NetworkIdentity& identity);
  void Unspawn(Connection& c, NetworkIdentity& identity);
  void ClearSight();
  void SendDeltas();
  void AssignSceneIds(Scene& scene);
  void SpawnSceneObjects();
  bool ApplySpawn(NetReader& r);
  void BecomeLocalPlayer(NetworkIdentity& identity);
  void ClientDestroyAll();
  void CloseMalformed(int peer, const std::string& why);
  void ReadLimits();
  // The command may run now under its family's limit; false drops it (and may close `from`).
  bool AllowCommand(Connection& from, const NetMethod& method);
  // Closes connections over the queue limit and those whose hello takes too long.
  void CloseStalled();
  void Close(int connection, bool flush);
  Connection* Find(int connection);
  uint32_t NextNetId() { return nextNetId_++; }

  World& world_;
  TransportKind transportKind_ = TransportKind::Enet;
  NetworkEvents* events_ = nullptr;
  float sendInterval_ = 1.f / 30.f;
  float sinceSend_ = 0;
  std::unique_ptr<Transport> transport_;  // the server's listener, or the client's connection

  bool serverActive_ = false;
  bool localClient_ = false;
  int maxConnections_ = 0;
  std::map<int, std::unique_ptr<Connection>> connections_;
  uint32_t nextNetId_ = 1;
  std::map<uint32_t, Ref<NetworkIdentity>> spawned_;
  std::vector<Ref<NetworkIdentity>> dirty_;
  std::map<LatestKey, LatestCall> latest_;
  std::vector<Ref<NetworkIdentity>> keptPending_;  // objects with kept calls an observer lacks
  std::vector<Ref<NetworkIdentity>> fieldsPending_;  // objects with paced fields an observer lacks
  std::map<std::string, Prefab> prefabs_;

  bool clientSceneStarting_ = false;  // the level loaded; ready once its components started
  bool clientActive_ = false;
  bool clientConnected_ = false;
  bool clientReady_ = false;
  int connectionId_ = -1;
  std::string pendingClientScene_;
  NetWriter toServer_;
  Ref<GameObject> localPlayer_;
  std::map<uint32_t, Ref<NetworkIdentity>> sceneObjects_;  // client: by scene id, waiting to spawn
  int sceneListener_ = 0;
  std::string serverScene_;
  std::string previousServerScene_;
  bool serverSceneLoading_ = false;
  uint32_t sceneLoads_ = 0;        // server: how many scene changes this game has had
  uint32_t clientSceneLoad_ = 0;   // client: the load number of the scene it was told to load
  std::shared_ptr<SceneLoad> serverLoad_;

  struct Keepalive {
    std::string address;
    uint16_t port = 0;
    std::vector<uint8_t> datagram;
    float interval = 0, since = 0;
  };
  std::optional<Keepalive> keepalive_;
  Stats stats_;
  NetLimits limits_;
  int commandSender_ = -1;
  std::optional<float> interestOverride_;
  float interestRadius_ = 0;
  InterestGrid<NetworkIdentity*> grid_;
  uint32_t rebinCursor_ = 0;   // where the next slice of objects to re-bin starts
  uint64_t sends_ = 0;         // sends so far: connections take turns looking round
};

}  // namespace engine::net
