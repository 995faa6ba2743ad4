// NetworkSystem: connections, spawning, deltas, commands and calls.
//
// Sections: set-up · starting and stopping · limits · receiving · server messages ·
// client messages · spawning · sending · behaviours and identities.
#include "engine/net/NetworkSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "engine/content/Assets.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkInterest.h"
#include "engine/settings/SettingsStore.h"

namespace engine::net {

namespace {
// Declared ahead because StopClient sends its last messages with it, well before the definition
// further down. Both unnamed namespace blocks are the same namespace in this source file, so this
// declaration and the later body match.
void SendRuns(Transport& transport, int peer, Channel channel, const std::vector<uint8_t>& run, size_t cap,
              NetworkSystem::Stats& stats);
}  // namespace

// --- set-up -------------------------------------------------------------------------------------

NetworkSystem::NetworkSystem(World& world) : world_(world) {
  // The listener captures this, so the destructor has to remove it again through sceneListener_,
  // or the world would call into a destroyed system at the next level load.
  sceneListener_ = world_.AddSceneLoadedListener([this](Scene& scene) { OnSceneLoaded(scene); });
}

NetworkSystem::~NetworkSystem() {
  // The handler is let go first, so that nothing below can call back into a game that is itself
  // being torn down. transport_ may be null here: a server for this device only has none.
  events_ = nullptr;
  if (transport_) transport_->Shutdown();
  world_.RemoveSceneLoadedListener(sceneListener_);
}

NetworkSystem& NetworkSystem::Of(World& world) {
  // Looks for the world's own system before adding one, so repeated calls for a world give the
  // same object and its connections and spawned table stay in one place.
  if (NetworkSystem* system = world.GetSystem<NetworkSystem>()) return *system;
  return world.AddSystem<NetworkSystem>(world);
}

NetworkSystem* NetworkSystem::Current() {
  World* world = World::current();
  return world ? world->GetSystem<NetworkSystem>() : nullptr;
}

std::unique_ptr<Transport> NetworkSystem::MakeTransport() const {
  return transportKind_ == TransportKind::InProcess ? MakeInProcessTransport() : MakeEnetTransport();
}

void NetworkSystem::RegisterPrefab(const Prefab& prefab) {
  // The table is keyed by asset name, and registering a name again replaces the earlier prefab.
  // Spawn messages carry just that name, so a template must be registered under the same name on
  // the server and on the clients.
  if (prefab) prefabs_[prefab.name()] = prefab;
}

const Prefab* NetworkSystem::FindPrefab(const std::string& assetName) const {
  auto it = prefabs_.find(assetName);
  return it == prefabs_.end() ? nullptr : &it->second;
}

GameObject* FindSpawned(uint32_t netId) {
  World* world = World::current();
  return world ? FindSpawned(*world, netId) : nullptr;
}

GameObject* FindSpawned(World& world, uint32_t netId) {
  NetworkSystem* system = world.GetSystem<NetworkSystem>();
  NetworkIdentity* identity = system ? system->FindLocalObject(netId) : nullptr;
  return identity ? &identity->gameObject() : nullptr;
}

uint32_t NetIdOf(const GameObject* object) {
  if (!object) return 0;
  // Zero stands for "no network object" here, both for null and for an object without an identity.
  // It cannot clash with a real id, since numbering starts at 1 and ApplySpawn turns down a spawn
  // with id 0.
  auto* identity = object->GetComponent<NetworkIdentity>();
  return identity ? identity->netId() : 0;
}

// --- starting and stopping ----------------------------------------------------------------------

bool NetworkSystem::StartServer(uint16_t port, int maxConnections, bool listen, std::string& error) {
  // The comma expression stores the message in error and then returns false. Server and client
  // share transport_ and spawned_, so one system cannot be both a server and a remote client; a
  // host goes through StartLocalClient instead.
  if (serverActive_ || clientActive_) return error = "a game is already running on this device", false;
  ReadLimits();
  // Without listen there is no transport at all and transport_ stays null, which is why the
  // sending and closing code tests it before use. When Listen fails, the transport is dropped and
  // serverActive_ is still false, so a later attempt starts from the same state.
  if (listen) {
    transport_ = MakeTransport();
    if (!transport_->Listen(port, std::max(1, maxConnections), error)) {
      transport_.reset();
      return false;
    }
    transport_->SetPeerTimeout(int(limits_.peerTimeout * 1000));
  }
  // Zero is a valid limit: the socket is opened for at least one peer, but HandleServerEvent then
  // refuses every remote connection because 0 >= 0. The local connection is not counted, so a
  // limit of 4 on a host means four others besides it.
  maxConnections_ = std::max(0, maxConnections);
  serverActive_ = true;
  nextNetId_ = 1;
  spawned_.clear();
  connections_.clear();
  latest_.clear();
  keptPending_.clear();
  fieldsPending_.clear();
  grid_.Clear();
  serverScene_ = world_.activeSceneName();
  serverSceneLoading_ = false;
  // The sight radius is chosen before the level's objects are spawned, because Spawn puts an
  // object into grid_ only when the radius is above zero, and ChooseInterest replaces the grid
  // with an empty one.
  ChooseInterest(world_.activeScene());
  if (Scene* scene = world_.activeScene()) {
    // Ids come before spawning: Spawn accepts an object with sceneId_ 0 only if its template is
    // registered, and SpawnSceneObjects passes over objects without a scene id.
    AssignSceneIds(*scene);
    SpawnSceneObjects();
  }
  world_.log().Write("Server started" + (listen ? " on port " + std::to_string(listenPort()) : std::string(" for this device only")));
  return true;
}

void NetworkSystem::StartLocalClient() {
  // The host's own player is connection 0 with local set. Nothing is serialised for it: Queue
  // drops its messages, SendSpawn skips it, and it works on the server's own objects, so the
  // client flags are simply set here.
  if (!serverActive_ || localClient_) return;
  localClient_ = true;
  clientActive_ = true;
  clientConnected_ = true;
  connectionId_ = 0;
  auto local = std::make_unique<Connection>();
  local->id = 0;
  local->local = true;
  connections_[0] = std::move(local);
  // Objects spawned before the local client joined did not get their client callback in Spawn, so
  // they catch up here. Later ones get it from Spawn, which reads localClient_.
  for (auto& [id, identity] : spawned_)
    if (identity) {
      identity->isClient_ = true;
      for (auto& b : identity->behaviours_)
        if (b) b->OnStartClient();
    }
  if (events_) events_->OnClientConnect();
  // While a level is still loading this event is held back, as OnSceneLoaded, or CheckServerLoad
  // after a failed load, raises it for the local client once the server has settled on a scene.
  if (!serverSceneLoading_ && events_) events_->OnClientSceneChanged();
}

bool NetworkSystem::StartClient(const std::string& address, uint16_t port, std::string& error) {
  if (serverActive_ || clientActive_) return error = "a game is already running on this device", false;
  transport_ = MakeTransport();
  if (!transport_->Connect(address, port, error)) {
    transport_.reset();
    return false;
  }
  // The client counts as active from the attempt on, though clientConnected_ stays false until the
  // transport reports the connection. Messages queued meanwhile wait in toServer_, and Flush
  // leaves them there until then. The id stays -1 until the Welcome message.
  clientActive_ = true;
  clientConnected_ = false;
  clientReady_ = false;
  connectionId_ = -1;
  toServer_.Clear();
  world_.log().Write("Connecting to " + address + ":" + std::to_string(port));
  return true;
}

void NetworkSystem::StopServer() {
  if (!serverActive_) return;
  // What is still queued is handed to the transport and pushed out before the peers are
  // disconnected; the other way round, the last messages would have no connection left to go over.
  Flush();
  if (transport_) transport_->FlushSends();
  for (auto& [id, c] : connections_)
    if (!c->local && transport_) transport_->Disconnect(id);
  if (transport_) transport_->Shutdown();
  transport_.reset();
  // The identities are gathered first and destroyed only after spawned_ is empty.
  // IdentityDestroyed then finds no entry and returns, so no Destroy messages are queued and
  // spawned_ is not changed while it is being walked.
  std::vector<Ref<NetworkIdentity>> objects;
  for (auto& [id, identity] : spawned_) objects.push_back(identity);
  ClearSight();  // the connections go: no object may keep them
  spawned_.clear();
  // Only objects made from templates are destroyed. Those with a scene id are part of the level
  // and stay in it.
  for (auto& identity : objects)
    if (identity && identity->sceneId_ == 0) world_.Destroy(&identity->gameObject());
  connections_.clear();
  dirty_.clear();
  latest_.clear();
  keptPending_.clear();
  fieldsPending_.clear();
  grid_.Clear();
  serverActive_ = false;
  // A host's client lives on the server's objects and connection table, so it ends together with
  // the server and its flags are cleared here rather than through StopClient.
  if (localClient_) {
    localClient_ = false;
    clientActive_ = clientConnected_ = clientReady_ = clientSceneStarting_ = false;
    connectionId_ = -1;
  }
  keepalive_.reset();
  world_.log().Write("Server stopped");
}

void NetworkSystem::StopClient() {
  if (!clientActive_) return;
  // On a host just connection 0 goes; the objects and the transport belong to the server, which
  // runs on. A remote client owns its transport and its copies of the objects, so it sends what is
  // queued, shuts down and destroys them.
  if (localClient_) {
    localClient_ = false;
    connections_.erase(0);
  } else {
    if (transport_ && clientConnected_ && toServer_.size()) {
      SendRuns(*transport_, 0, Channel::Reliable, toServer_.Take(), kMaxReliableMessage, stats_);
      transport_->FlushSends();
    }
    if (transport_) transport_->Shutdown();
    transport_.reset();
    ClientDestroyAll();
  }
  clientActive_ = clientConnected_ = clientReady_ = clientSceneStarting_ = false;
  connectionId_ = -1;
  // On a host the keepalive serves the server's transport too, so it is kept while the server
  // still runs.
  if (!serverActive_) keepalive_.reset();
  pendingClientScene_.clear();
  sceneObjects_.clear();
}

uint16_t NetworkSystem::listenPort() const { return serverActive_ && transport_ ? transport_->boundPort() : 0; }

void NetworkSystem::ServerChangeScene(const std::string& sceneName) {
  if (!serverActive_) return;
  previousServerScene_ = serverScene_;
  serverScene_ = sceneName;
  serverSceneLoading_ = true;
  // The load number tells two loads of the same level apart. A client echoes it in Ready, so after
  // reloading a level with the number going from 3 to 4, a late Ready carrying 3 is ignored even
  // though the scene name matches.
  ++sceneLoads_;
  for (auto& [id, c] : connections_) c->ready = false;
  ClearSight();  // every client loads the new level afresh and is spawned to again
  if (localClient_) clientReady_ = false;  // the host's own client gets ready again in the new scene
  serverLoad_ = world_.LoadSceneAsync(sceneName);
}

void NetworkSystem::CheckServerLoad() {
  // A finished load is moved out of serverLoad_, so its result is looked at once. A good load
  // needs nothing more here, as OnSceneLoaded does the rest; only a failed one that is still
  // awaited goes on.
  if (!serverLoad_ || !serverLoad_->isDone()) return;
  std::shared_ptr<SceneLoad> load = std::move(serverLoad_);
  if (!load->failed() || !serverSceneLoading_) return;
  // The level could not be loaded: the game goes on in the scene it is in.
  world_.log().WriteError("Scene change to " + serverScene_ + " failed; staying in " + previousServerScene_);
  // The clients were set to not ready and lost their sight records when the change began, so they
  // are told to load the current scene again. The raised sceneLoads_ makes their answer count as
  // new, and SetClientReady then spawns the objects to them once more.
  serverScene_ = world_.activeSceneName();
  serverSceneLoading_ = false;
  for (auto& [id, c] : connections_)
    if (!c->local) QueueScene(*c);
  if (localClient_ && events_) events_->OnClientSceneChanged();
}

void NetworkSystem::QueueScene(Connection& c) {
  NetWriter m;
  m.WriteByte(uint8_t(MessageType::Scene));
  m.WriteText(serverScene_);
  m.WriteUint(sceneLoads_);
  Queue(c, m);
}

void NetworkSystem::OnSceneLoaded(Scene& scene) {
  AssignSceneIds(scene);
  if (serverActive_) {
    // Levels loaded for other reasons, or ones overtaken by a newer change, leave the server as it
    // is; only the awaited name completes a change.
    if (!serverSceneLoading_ || scene.name() != serverScene_) return;
    serverSceneLoading_ = false;
    serverLoad_.reset();
    // Order matters: the radius first, since Spawn bins by it, then the objects, and only then the
    // Scene message. By the time a client answers Ready, the level's objects are in spawned_ and
    // can be sent to it.
    ChooseInterest(&scene);
    SpawnSceneObjects();
    for (auto& [id, c] : connections_)
      if (!c->local) QueueScene(*c);
    if (localClient_ && events_) events_->OnClientSceneChanged();
    return;
  }
  // Runs for a remote client only when the loaded scene is the one the server asked for. Clearing
  // pendingClientScene_ also lets Spawn messages through again, which HandleClientMessage ignores
  // while a name is pending.
  if (clientActive_ && !pendingClientScene_.empty() && scene.name() == pendingClientScene_) {
    pendingClientScene_.clear();
    // The scene's network objects wait, hidden, until the server spawns them.
    for (GameObject* o : world_.AllObjects())
      if (auto* identity = o->GetComponent<NetworkIdentity>(); identity && identity->sceneId_ && o->scene() == &scene) {
        sceneObjects_[identity->sceneId_] = identity;
        o->SetActive(false);
      }
    // Ready only once the level's components have started (LateFrame of the next frame): what
    // they register for spawning must be known before the server's spawns can arrive.
    clientSceneStarting_ = true;
  }
}

void NetworkSystem::LateFrame() {
  if (!clientSceneStarting_) return;
  // Cleared before the event is raised, so the event comes once per load. The check on the other
  // flags covers a client that stopped, or a server that started, between the load and this frame.
  clientSceneStarting_ = false;
  if (clientActive_ && !serverActive_ && events_) events_->OnClientSceneChanged();
}

void NetworkSystem::AssignSceneIds(Scene& scene) {
  // Numbering follows the order of AllObjects and starts at 1, because 0 means "made from a
  // template". A spawn message names a level object by this number alone, so the server and its
  // clients must arrive at the same order for the same level.
  uint32_t next = 1;
  for (GameObject* o : world_.AllObjects())
    if (o->scene() == &scene)
      if (auto* identity = o->GetComponent<NetworkIdentity>(); identity && !identity->spawned()) identity->sceneId_ = next++;
}

void NetworkSystem::SpawnSceneObjects() {
  // Level objects are spawned with Spawn's default owner. The test for spawned() lets this run
  // over objects that are already out, without numbering them twice.
  for (GameObject* o : world_.AllObjects())
    if (auto* identity = o->GetComponent<NetworkIdentity>(); identity && identity->sceneId_ && !identity->spawned())
      Spawn(*o);
}

// --- limits -------------------------------------------------------------------------------------

namespace {
// A number stored as a float or an int; the fallback when absent or not a number.
float SettingNumber(SettingsStore* store, const std::string& key, float fallback) {
  if (!store) return fallback;
  // NaN as the default marks an absent float, since it cannot be taken for a stored number. A
  // value that is missing or not finite falls through to the int reading, where INT_MIN plays the
  // same part.
  float f = store->GetFloat(key, std::numeric_limits<float>::quiet_NaN());
  if (std::isfinite(f)) return f;
  int i = store->GetInt(key, INT_MIN);
  return i == INT_MIN ? fallback : float(i);
}
}  // namespace

void NetworkSystem::ReadLimits() {
  NetLimits defaults;
  SettingsStore* store = world_.settings();
  limits_ = defaults;
  float queue = SettingNumber(store, "net_queue_limit", float(defaults.queueLimit));
  // Below two of the biggest messages nothing large could ever be sent.
  limits_.queueLimit = size_t(std::max(queue, float(2 * kMaxReliableMessage)));
  // A timeout of 0 switches the hello check off in CloseStalled, and a flood factor of 0 switches
  // off closing for flooding in AllowCommand. Negative settings are raised to 0 and so mean "off"
  // as well.
  limits_.helloTimeout = std::max(0.f, SettingNumber(store, "net_hello_timeout", defaults.helloTimeout));
  limits_.peerTimeout = std::max(0.2f, SettingNumber(store, "net_peer_timeout", defaults.peerTimeout));
  limits_.floodFactor = std::max(0.f, SettingNumber(store, "net_flood_factor", defaults.floodFactor));
  limits_.floodSeconds = std::max(1, int(SettingNumber(store, "net_flood_seconds", float(defaults.floodSeconds))));
  for (const auto& method : NetMethods::Instance().all()) {
    if (method->kind != NetMethodKind::Command) continue;
    std::string family = method->rate.family;
    // Commands of one family share one rate, and the first method met sets the family's defaults.
    // Later ones of the same family are skipped, so differing rates within a family would have no
    // effect here.
    if (limits_.rates.count(family)) continue;
    CommandRate rate = method->rate;
    float perSecond = SettingNumber(store, "net_rate_" + family, rate.perSecond);
    float burst = SettingNumber(store, "net_burst_" + family, rate.burst);
    // A rate must be above zero and a burst at least 1, otherwise the method's own value stays.
    // With a burst below 1 the bucket could never hold the whole token that AllowCommand asks for.
    if (perSecond > 0) rate.perSecond = perSecond;
    if (burst >= 1) rate.burst = burst;
    limits_.rates[family] = rate;
  }
}

// A token bucket for each family and connection: tokens refill with time, a command costs one, and
// without one it is dropped. Separately it counts commands in windows of a second, so that a
// connection that floods for long enough is closed and not merely slowed.
bool NetworkSystem::AllowCommand(Connection& from, const NetMethod& method) {
  double now = world_.clock().unscaledTime;
  auto known = limits_.rates.find(method.rate.family);
  const CommandRate rate = known != limits_.rates.end() ? known->second : method.rate;
  auto [it, fresh] = from.buckets.try_emplace(rate.family);
  Bucket& b = it->second;
  if (fresh) {
    b.tokens = rate.burst;
    b.refilled = b.windowStart = now;
  }
  // With a burst of 10 and 5 a second, a bucket at 2 tokens that rests for 0.5 s refills by 2.5 to
  // 4.5; after a long rest it stops at 10. Unscaled time is used, so pausing or slowing the game
  // does not change the rate.
  b.tokens = std::min(rate.burst, b.tokens + float(now - b.refilled) * rate.perSecond);
  b.refilled = now;
  // Flooding is counted per second: a second at floodFactor times the rate, then the next...
  float floodCount = limits_.floodFactor * rate.perSecond;
  if (now - b.windowStart >= 1.0) {
    // A window counts towards the streak only if it was over the limit and the next command came
    // before two seconds had passed. After a longer gap at least one whole second was quiet, so
    // the streak starts again from 0.
    bool flooded = now - b.windowStart < 2.0 && b.inWindow >= floodCount;
    b.floodedWindows = flooded ? b.floodedWindows + 1 : 0;
    b.windowStart = now;
    b.inWindow = 0;
  }
  // Counted before the token test, so dropped commands add to the flood count too. Counting
  // accepted ones alone would hide a flood, since the bucket holds those near the permitted rate.
  ++b.inWindow;
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return true;
  }
  stats_.commandsOverRate++;
  ++from.droppedSinceLog;
  if (now - from.lastDropLog >= 1.0) {  // one line a second: the log must not become the flood
    world_.log().Write("Connection " + std::to_string(from.id) + ": " + std::to_string(from.droppedSinceLog) +
                       " commands dropped over their rate (" + method.name + ", family " + rate.family + ": " +
                       std::to_string(int(rate.perSecond)) + " a second)");
    from.lastDropLog = now;
    from.droppedSinceLog = 0;
  }
  // The running second counts as soon as it reaches the limit. With a rate of 10, a factor of 5
  // and 3 seconds, two finished windows of 50 or more and the 50th command of the third close the
  // connection, provided that command was itself over the rate.
  if (limits_.floodFactor > 0 && b.inWindow >= floodCount && b.floodedWindows + 1 >= limits_.floodSeconds) {
    stats_.closedForFlood++;
    world_.log().WriteError("Connection " + std::to_string(from.id) + " disconnected: it sent " + rate.family +
                            " commands at over " + std::to_string(int(floodCount)) + " a second for " +
                            std::to_string(limits_.floodSeconds) + " s (its rate is " +
                            std::to_string(int(rate.perSecond)) + ")");
    // Close erases the connection, and with it both `from` and `b`, so nothing after this may
    // touch them. The caller sees just false, the same as for a dropped command.
    Close(from.id, false);
  }
  return false;
}

size_t NetworkSystem::QueuedBytes(int connection) const {
  auto it = connections_.find(connection);
  if (it == connections_.end() || it->second->local) return 0;
  // Adds what still waits in this system to what the transport holds for the peer. A local or
  // unknown connection gives 0.
  return it->second->reliable.size() + (transport_ ? transport_->QueuedBytes(connection) : 0);
}

void NetworkSystem::CloseStalled() {
  double now = world_.clock().unscaledTime;
  // Connections to close are collected first, because Close erases from connections_ and would
  // break the loop. The reason is written down now, while the connection's state can still be
  // read.
  std::vector<std::pair<int, std::string>> closing;
  for (auto& [id, c] : connections_) {
    if (c->local) continue;
    if (c->overQueue) {
      stats_.closedForQueue++;
      closing.emplace_back(id, "it cannot keep up: over " + std::to_string(limits_.queueLimit) +
                                   " bytes wait to be sent to it");
    } else if (!c->helloDone) {
      if (serverSceneLoading_) c->helloSince = now;  // it cannot get on while the server loads
      // The clock runs from joining and starts again at each well-formed Ready or AddPlayer, so a
      // slow level load and the wait for a player are timed apart. It stops mattering once
      // ReplacePlayerForConnection sets helloDone.
      if (limits_.helloTimeout > 0 && now - c->helloSince > limits_.helloTimeout) {
        stats_.closedForHello++;
        closing.emplace_back(id, c->ready ? "ready but no player after " + std::to_string(int(limits_.helloTimeout)) + " s"
                                          : "not ready after " + std::to_string(int(limits_.helloTimeout)) + " s");
      }
    }
  }
  for (auto& [id, why] : closing) {
    world_.log().WriteError("Connection " + std::to_string(id) + " closed: " + why);
    Close(id, false);
  }
}

// --- receiving ----------------------------------------------------------------------------------

void NetworkSystem::FrameBegin() {
  if (!transport_) return;
  std::vector<TransportEvent> events;
  // Events are taken out into a local list first, so a handler may stop the game and destroy the
  // transport while the list is being worked through.
  transport_->Poll(events);
  for (TransportEvent& e : events) {
    if (serverActive_)
      HandleServerEvent(e);
    else if (clientActive_)
      HandleClientEvent(e);
    if (!transport_) break;  // the game stopped in a handler
  }
}

NetworkSystem::Connection* NetworkSystem::Find(int connection) {
  auto it = connections_.find(connection);
  return it == connections_.end() ? nullptr : it->second.get();
}

void NetworkSystem::CloseMalformed(int peer, const std::string& why) {
  stats_.closedForMalformed++;
  world_.log().WriteError("Closing connection " + std::to_string(peer) + ": " + why);
  // On a server only the offending peer goes. On a client the server is the one peer, so the whole
  // session ends, and StopClient runs before the event so that the handler finds the client
  // already stopped.
  if (serverActive_)
    Disconnect(peer);
  else if (events_) {
    StopClient();
    events_->OnClientDisconnect();
  } else {
    StopClient();
  }
}

void NetworkSystem::Disconnect(int connection) { Close(connection, true); }

// The one way a remote connection ends on a running server. The order is: last messages or a drop,
// sight records on both sides, the game's event while the connection can still be looked up, its
// owned objects, and at last the entry itself. The local connection is refused, as StopClient and
// StopServer handle it.
void NetworkSystem::Close(int connection, bool flush) {
  Connection* c = Find(connection);
  if (!c || c->local) return;
  if (flush) {
    FlushConnection(*c);  // what was said to it still leaves, then the goodbye
    if (transport_) {
      transport_->FlushSends();
      transport_->Disconnect(connection);
    }
  } else {
    // A connection that floods or stalls gets nothing more of what waits for it.
    (void)c->reliable.Take();
    if (transport_) transport_->Drop(connection);
  }
  // What it saw no longer has it as an observer.
  for (auto& [netId, identity] : c->sees)
    std::erase_if(identity->observers_, [&](const auto& o) { return o.connection == c; });
  c->sees.clear();
  // Its objects go with it, here and on every other client.
  std::vector<GameObject*> owned;
  // Gathered before anything is destroyed, because Destroy takes entries out of spawned_ while
  // this loop would still be walking it.
  for (auto& [id, identity] : spawned_)
    if (identity && identity->owner_ == connection) owned.push_back(&identity->gameObject());
  if (events_) events_->OnServerDisconnect(connection);
  for (GameObject* o : owned) Destroy(*o);
  connections_.erase(connection);
}

void NetworkSystem::HandleServerEvent(TransportEvent& e) {
  switch (e.kind) {
    case TransportEvent::Kind::Connected: {
      int remote = 0;
      for (auto& [id, c] : connections_) remote += c->local ? 0 : 1;
      if (remote >= maxConnections_) {
        world_.log().Write("Connection " + std::to_string(e.peer) + " refused: the game is full");
        transport_->Disconnect(e.peer);
        return;
      }
      auto c = std::make_unique<Connection>();
      c->id = e.peer;
      c->helloSince = world_.clock().unscaledTime;
      Connection& added = *c;
      connections_[e.peer] = std::move(c);
      NetWriter welcome;
      welcome.WriteByte(uint8_t(MessageType::Welcome));
      welcome.WriteUint(uint32_t(e.peer));
      Queue(added, welcome);
      // Welcome goes ahead of the scene, so the client knows its id before any object arrives.
      // While a level is loading the scene is not sent yet; OnSceneLoaded or CheckServerLoad
      // queues it for everyone connected.
      if (!serverSceneLoading_) QueueScene(added);
      world_.log().Write("Connection " + std::to_string(e.peer) + " joined");
      if (events_) events_->OnServerConnect(e.peer);
      return;
    }
    case TransportEvent::Kind::Disconnected: {
      // A peer that was refused or already closed by the server has no entry, so its late
      // disconnect is passed over without a log line or event.
      if (!Find(e.peer)) return;
      world_.log().Write("Connection " + std::to_string(e.peer) + " left");
      Disconnect(e.peer);
      return;
    }
    case TransportEvent::Kind::Data: {
      Connection* c = Find(e.peer);
      if (!c) return;
      stats_.packetsReceived++;
      stats_.bytesReceived += e.data.size();
      // The 16 spare bytes leave room for the length in front of a message of the biggest size.
      // SendRuns sends such a block alone and slightly over kMaxReliableMessage, and it must still
      // pass here.
      size_t cap = e.channel == Channel::Reliable ? kMaxReliableMessage + 16 : kMaxUnreliablePacket;
      if (e.data.size() > cap) return CloseMalformed(e.peer, "oversized packet");
      NetReader packet(e.data);
      while (!packet.AtEnd()) {
        NetReader message = packet.ReadBlock();
        if (!packet.ok()) return CloseMalformed(e.peer, "malformed packet");
        if (!HandleServerMessage(*c, message)) return CloseMalformed(e.peer, "malformed message");
        // Handling a message can close the connection, for instance by flooding, by commands for
        // objects it does not own or by game code, so the pointer is looked up afresh before the
        // next message of the packet.
        c = Find(e.peer);
        if (!c) return;  // disconnected while handling
      }
      return;
    }
  }
}

void NetworkSystem::HandleClientEvent(TransportEvent& e) {
  switch (e.kind) {
    case TransportEvent::Kind::Connected:
      clientConnected_ = true;
      world_.log().Write("Connected to the server");
      if (events_) events_->OnClientConnect();
      return;
    case TransportEvent::Kind::Disconnected: {
      // Noted before StopClient clears it, as it tells a lost game from an attempt that never got
      // through. The event is the same for both.
      bool wasConnected = clientConnected_;
      world_.log().Write(wasConnected ? "Disconnected from the server" : "Could not connect to the server");
      StopClient();
      if (events_) events_->OnClientDisconnect();
      return;
    }
    case TransportEvent::Kind::Data: {
      stats_.packetsReceived++;
      stats_.bytesReceived += e.data.size();
      size_t cap = e.channel == Channel::Reliable ? kMaxReliableMessage + 16 : kMaxUnreliablePacket;
      if (e.data.size() > cap) return CloseMalformed(0, "oversized packet from the server");
      NetReader packet(e.data);
      // Testing clientActive_ as well ends the packet when a message made the game stop the
      // client; the messages left in it belong to a session that is over.
      while (!packet.AtEnd() && clientActive_) {
        NetReader message = packet.ReadBlock();
        if (!packet.ok()) return CloseMalformed(0, "malformed packet from the server");
        if (!HandleClientMessage(message)) return CloseMalformed(0, "malformed message from the server");
      }
      return;
    }
  }
}

// --- server messages ----------------------------------------------------------------------------

bool NetworkSystem::HandleServerMessage(Connection& from, NetReader& r) {
  auto type = MessageType(r.ReadByte());
  if (!r.ok()) return false;
  switch (type) {
    case MessageType::Ready: {
      std::string scene = r.ReadText();
      uint32_t load = r.ReadUint();
      if (!r.ok() || !r.AtEnd()) return false;
      from.helloSince = world_.clock().unscaledTime;
      // Ready for a scene we have left, or for an earlier load of this one: it waits for the new one.
      if (scene != serverScene_ || load != sceneLoads_ || serverSceneLoading_) return true;
      // With a handler set, readiness is its decision and it must call SetClientReady itself;
      // without one the connection becomes ready at once.
      if (events_)
        events_->OnServerReady(from.id);
      else
        SetClientReady(from.id);
      return true;
    }
    case MessageType::AddPlayer: {
      if (!r.AtEnd()) return false;
      from.helloSince = world_.clock().unscaledTime;
      if (!from.ready || from.player) return true;  // one player per connection, once ready
      if (events_) events_->OnServerAddPlayer(from.id);
      return true;
    }
    case MessageType::Command: {
      uint32_t netId = r.ReadUint();
      uint32_t index = r.ReadUint();
      uint32_t methodId = r.ReadUint();
      NetReader args = r.ReadBlock();
      if (!r.ok() || !r.AtEnd()) return false;
      const NetMethod* method = NetMethods::Instance().Find(methodId);
      if (!method || method->kind != NetMethodKind::Command) return false;
      // The rate is checked before the object is looked up, so commands for missing or foreign
      // objects use up tokens as well.
      if (!AllowCommand(from, *method)) return true;  // over its rate: dropped (or `from` is closed)
      NetworkIdentity* identity = FindLocalObject(netId);
      if (!identity) return true;  // the object is gone; the command came too late
      // Ownership can change while a command is on its way, so a few foreign commands are dropped
      // and counted rather than ending the connection. The count is not reset here, so it adds up
      // over the connection's life.
      if (identity->owner_ != from.id) {
        stats_.droppedCommands++;
        world_.log().Write("Command " + method->name + " on object " + std::to_string(netId) + " from connection " +
                           std::to_string(from.id) + " dropped: it does not own that object");
        if (++from.foreignCommands > kMaxForeignCommands) {
          world_.log().WriteError("Connection " + std::to_string(from.id) +
                                  " disconnected: it keeps sending commands for objects it does not own");
          Disconnect(from.id);
        }
        return true;
      }
      if (index >= identity->behaviours_.size()) return false;
      NetworkBehaviour* behaviour = identity->behaviours_[index].get();
      if (!behaviour) return true;
      // The sender is saved and put back rather than cleared, so that a command handled inside
      // another leaves the outer one's sender in place. While the method runs, commandSender_
      // names the connection it came from.
      int outerSender = commandSender_;
      commandSender_ = from.id;
      bool parsed = method->invoke(*behaviour, args);
      commandSender_ = outerSender;
      return parsed;
    }
    default:
      return false;
  }
}

// --- client messages ----------------------------------------------------------------------------

bool NetworkSystem::HandleClientMessage(NetReader& r) {
  auto type = MessageType(r.ReadByte());
  if (!r.ok()) return false;
  switch (type) {
    case MessageType::Welcome: {
      uint32_t id = r.ReadUint();
      // Ids are signed ints here and -1 means "none", so a value that would turn negative in the
      // cast is refused.
      if (!r.ok() || !r.AtEnd() || id > 0x7fffffff) return false;
      connectionId_ = int(id);
      return true;
    }
    case MessageType::Scene: {
      std::string scene = r.ReadText();
      uint32_t load = r.ReadUint();
      // The name comes from the network and is used to load content, so it must pass the name
      // check before anything is done with it.
      if (!r.ok() || !r.AtEnd() || !content::Assets::IsSafeName(scene)) return false;
      clientSceneLoad_ = load;
      // The old scene's state goes before the new one is loaded: readiness, the waiting start
      // event, the spawned copies and the hidden level objects. pendingClientScene_ is set ahead
      // of LoadScene because OnSceneLoaded compares against it.
      clientReady_ = false;
      clientSceneStarting_ = false;
      ClientDestroyAll();
      sceneObjects_.clear();
      pendingClientScene_ = scene;
      world_.LoadScene(scene);
      return true;
    }
    case MessageType::Spawn:
      if (!pendingClientScene_.empty()) return true;  // meant for the scene being replaced
      return ApplySpawn(r);
    case MessageType::Destroy: {
      uint32_t netId = r.ReadUint();
      if (!r.ok() || !r.AtEnd()) return false;
      // Erased from the table before the object is destroyed, so the id is unknown from here on
      // and later messages for it are dropped as too late.
      auto it = spawned_.find(netId);
      if (it == spawned_.end()) return true;  // already gone here
      NetworkIdentity* identity = it->second.get();
      spawned_.erase(it);
      if (identity) world_.Destroy(&identity->gameObject());
      return true;
    }
    case MessageType::Unspawn: {
      uint32_t netId = r.ReadUint();
      if (!r.ok() || !r.AtEnd()) return false;
      auto it = spawned_.find(netId);
      if (it == spawned_.end()) return true;  // already gone here
      NetworkIdentity* identity = it->second.get();
      if (!identity) {
        spawned_.erase(it);
        return true;
      }
      if (&identity->gameObject() == localPlayer_.get()) return true;  // a client always sees its own player
      spawned_.erase(it);
      // Unlike Destroy, this means the object lives on at the server and has just gone out of
      // sight. A level object cannot be made again from a template, so it goes back to
      // sceneObjects_, where ApplySpawn will find it by its scene id.
      if (identity->sceneId_) {
        // It belongs to the level: hidden as it was before its first spawn, for the next one.
        identity->netId_ = 0;
        identity->gameObject().SetActive(false);
        sceneObjects_[identity->sceneId_] = identity;
      } else {
        world_.Destroy(&identity->gameObject());
      }
      return true;
    }
    case MessageType::Sync: {
      uint32_t netId = r.ReadUint();
      uint32_t index = r.ReadUint();
      NetReader block = r.ReadBlock();
      if (!r.ok() || !r.AtEnd()) return false;
      NetworkIdentity* identity = FindLocalObject(netId);
      if (!identity) return true;
      if (index >= identity->behaviours_.size()) return false;
      NetworkBehaviour* behaviour = identity->behaviours_[index].get();
      // A behaviour that is gone on this side is no error; its block was already read and is left
      // unused. Only a delta that does not parse makes the message malformed.
      return !behaviour || behaviour->ReadDelta(block);
    }
    case MessageType::Call: {
      uint32_t netId = r.ReadUint();
      uint32_t index = r.ReadUint();
      uint32_t methodId = r.ReadUint();
      NetReader args = r.ReadBlock();
      if (!r.ok() || !r.AtEnd()) return false;
      const NetMethod* method = NetMethods::Instance().Find(methodId);
      // Commands go from client to server, so one arriving here is as malformed as an unknown
      // method.
      if (!method || method->kind == NetMethodKind::Command) return false;
      NetworkIdentity* identity = FindLocalObject(netId);
      if (!identity) return true;  // calls for objects not spawned here are dropped
      if (index >= identity->behaviours_.size()) return false;
      NetworkBehaviour* behaviour = identity->behaviours_[index].get();
      return !behaviour || method->invoke(*behaviour, args);
    }
    case MessageType::LocalPlayer: {
      uint32_t netId = r.ReadUint();
      if (!r.ok() || !r.AtEnd()) return false;
      NetworkIdentity* identity = FindLocalObject(netId);
      if (!identity) return true;
      // A new player usually arrives as a spawn with the local flag set, followed by this message.
      // The spawn has then done the work, and the test keeps OnStartLocalPlayer from running a
      // second time.
      if (localPlayer_.get() != &identity->gameObject()) BecomeLocalPlayer(*identity);
      return true;
    }
    default:
      return false;
  }
}

// The whole message is read and checked before anything in the world changes. Trouble with one
// object, such as an odd pose, an unregistered template or a missing level object, skips that
// object and returns true; state that does not fit the behaviours returns false and ends the
// connection, as both sides then disagree about the object's make-up.
bool NetworkSystem::ApplySpawn(NetReader& r) {
  uint32_t netId = r.ReadUint();
  uint8_t kind = r.ReadByte();
  std::string asset;
  uint32_t sceneId = 0;
  if (kind == 0)
    asset = r.ReadText(512);
  else if (kind == 1)
    sceneId = r.ReadUint();
  else
    return false;
  bool owned = r.ReadBool();
  bool localPlayer = r.ReadBool();
  Vec3 position = r.ReadVec3();
  Quat rotation = r.ReadQuat();
  size_t count = r.ReadCount(64);
  std::vector<NetReader> states;
  // The blocks are kept as readers, because the behaviours they belong to do not exist until the
  // object is made. Stopping at the first failed read keeps a damaged count from adding empty
  // entries.
  for (size_t i = 0; i < count && r.ok(); ++i) states.push_back(r.ReadBlock());
  if (!r.ok() || !r.AtEnd() || netId == 0) return false;
  if (!SpawnPoseIsSane(position, rotation)) {
    // The message is whole: only this object is lost, the connection and the others stay.
    world_.log().WriteError("Spawn of object " + std::to_string(netId) + " skipped: a pose no server should send");
    return true;
  }
  if (spawned_.count(netId)) return true;  // spawned twice: the first copy stands

  NetworkIdentity* identity = nullptr;
  if (kind == 0) {
    const Prefab* prefab = FindPrefab(asset);
    if (!prefab) {
      world_.log().WriteError("Spawn of object " + std::to_string(netId) + " refused: template " + asset +
                              " is not registered here");
      return true;
    }
    GameObject* object = world_.assets().Instantiate(*prefab, position, glm::normalize(rotation));
    identity = object ? object->GetComponent<NetworkIdentity>() : nullptr;
    if (!identity) {
      if (object) world_.Destroy(object);
      world_.log().WriteError("Spawn of object " + std::to_string(netId) + ": template " + asset + " has no identity");
      return true;
    }
  } else {
    auto it = sceneObjects_.find(sceneId);
    identity = it == sceneObjects_.end() ? nullptr : it->second.get();
    if (!identity) {
      world_.log().WriteError("Spawn of scene object " + std::to_string(sceneId) + " refused: not in this scene");
      return true;
    }
    sceneObjects_.erase(it);
    identity->gameObject().SetActive(true);
    identity->transform().SetPosition(position);
    identity->transform().SetRotation(glm::normalize(rotation));
  }
  identity->netId_ = netId;
  identity->isClient_ = true;
  identity->isServer_ = false;
  identity->hasAuthority_ = owned;
  identity->isLocalPlayer_ = localPlayer;
  identity->CollectBehaviours();
  // States are matched to behaviours by position alone, so the counts must agree before any is
  // read. With 3 blocks for 4 behaviours there would be no telling which one is missing.
  if (identity->behaviours_.size() != states.size()) {
    world_.log().WriteError("Spawn of object " + std::to_string(netId) + ": its parts do not match the server's");
    world_.Destroy(&identity->gameObject());
    return false;
  }
  for (size_t i = 0; i < states.size(); ++i)
    if (NetworkBehaviour* b = identity->behaviours_[i].get(); b && (!b->ReadFull(states[i]) || !states[i].AtEnd())) {
      world_.Destroy(&identity->gameObject());
      return false;
    }
  // Entered after the full state was read and before the callbacks, so OnStartClient sees the
  // server's values and can already find its own object by id.
  spawned_[netId] = identity;
  for (auto& b : identity->behaviours_)
    if (b) b->OnStartClient();
  if (localPlayer) BecomeLocalPlayer(*identity);
  return true;
}

void NetworkSystem::BecomeLocalPlayer(NetworkIdentity& identity) {
  // One local player at a time: the one it replaces stops being controlled from here.
  if (GameObject* old = localPlayer_.get())
    if (auto* oldIdentity = old->GetComponent<NetworkIdentity>(); oldIdentity && oldIdentity != &identity)
      oldIdentity->isLocalPlayer_ = false;
  identity.isLocalPlayer_ = true;
  identity.hasAuthority_ = true;
  localPlayer_ = &identity.gameObject();
  for (auto& b : identity.behaviours_)
    if (b) b->OnStartLocalPlayer();
}

void NetworkSystem::ClientDestroyAll() {
  for (auto& [id, identity] : spawned_)
    if (identity) world_.Destroy(&identity->gameObject());
  spawned_.clear();
  localPlayer_.Reset();
}

// --- spawning -----------------------------------------------------------------------------------

bool NetworkSystem::Spawn(GameObject& object, int owner) {
  if (!serverActive_) {
    world_.log().WriteError("Spawn of " + object.name() + " refused: this device is not a server");
    return false;
  }
  auto* identity = object.GetComponent<NetworkIdentity>();
  if (!identity) {
    world_.log().WriteError("Spawn of " + object.name() + " refused: it has no NetworkIdentity");
    return false;
  }
  // Spawning twice is refused without a log line. A second id for the same object would leave the
  // first entry in spawned_ pointing at it.
  if (identity->spawned()) return false;
  if (identity->sceneId_ == 0 && !FindPrefab(object.templateName())) {
    world_.log().WriteError("Spawn of " + object.name() + " refused: its template '" + object.templateName() +
                            "' is not registered for spawning");
    return false;
  }
  identity->netId_ = NextNetId();
  identity->isServer_ = true;
  identity->isClient_ = localClient_;
  identity->owner_ = owner;
  // Authority stays with the server for objects without an owner (-1) and for those of the host's
  // own connection (0). With owner 3 the flag is false here, and the spawn message gives authority
  // to client 3.
  identity->hasAuthority_ = owner < 0 || owner == 0;
  Connection* ownerConnection = owner >= 0 ? Find(owner) : nullptr;
  // True only when the host's connection already names this object as its player, which is why
  // ReplacePlayerForConnection sets player before it calls Spawn.
  identity->isLocalPlayer_ = ownerConnection && ownerConnection->local && ownerConnection->player.get() == &object;
  identity->CollectBehaviours();
  // In the table before any message or callback goes out, so that code run by them can find the
  // object by its new id.
  spawned_[identity->netId_] = identity;
  // The spawn carries the full state, so changes made before it need no delta of their own.
  for (auto& b : identity->behaviours_)
    if (b) b->ClearDirtyBits();
  // The spawn leaves first, so calls and spawns made by the callbacks below follow it.
  if (!identity->ServerOnly) {
    // Binned at once, so that a client looking round at the next send can find it. Clients already
    // in range are sent the spawn here without waiting for their turn to look.
    if (interestRadius_ > 0) Rebin(*identity);
    for (auto& [id, c] : connections_)
      if (!c->local && c->ready && InSight(*c, *identity)) SendSpawn(*c, *identity);
  }
  for (auto& b : identity->behaviours_)
    if (b) b->OnStartServer();
  if (localClient_)
    for (auto& b : identity->behaviours_)
      if (b) b->OnStartClient();
  if (identity->isLocalPlayer_)
    for (auto& b : identity->behaviours_)
      if (b) b->OnStartLocalPlayer();
  return true;
}

bool SpawnPoseIsSane(Vec3 position, Quat rotation) {
  auto within = [](float v) { return std::abs(v) <= kMaxSpawnCoordinate; };  // false for NaN
  if (!within(position.x) || !within(position.y) || !within(position.z)) return false;
  // These bounds on the squared length allow lengths from 0.5 to 2. The slack is harmless because
  // ApplySpawn normalises the rotation; an all-zero one could not be normalised and fails here.
  float length2 = glm::dot(rotation, rotation);
  return std::isfinite(length2) && length2 >= 0.25f && length2 <= 4.f;
}

void NetworkSystem::SendSpawn(Connection& c, NetworkIdentity& identity) {
  // The test on sees makes this call repeatable: whoever already has the object is passed over, so
  // callers such as LookAround and SetInterestRadius need not check first.
  if (identity.ServerOnly || c.local || c.sees.count(identity.netId_)) return;
  // What the client would refuse is fixed up here when it can be, and left out when not.
  Vec3 position = identity.transform().position();
  Quat rotation = identity.transform().rotation();
  // Computed in double, so the squares of large floats do not overflow to infinity and very small
  // ones do not vanish. A rotation of (0, 0, 0, 2) has a squared length of 4, is divided by 2 and
  // goes out as a unit rotation.
  double length2 = double(rotation.x) * rotation.x + double(rotation.y) * rotation.y +
                   double(rotation.z) * rotation.z + double(rotation.w) * rotation.w;
  if (std::isfinite(length2) && std::abs(length2 - 1) <= 1e-5) {
    // Unit length already, to a float's precision: sent as it is.
  } else if (std::isfinite(length2) && length2 > 1e-12) {
    double length = std::sqrt(length2);
    rotation = Quat(float(rotation.w / length), float(rotation.x / length), float(rotation.y / length),
                    float(rotation.z / length));
  } else {
    world_.log().WriteError("Spawn of " + identity.gameObject().name() + " for connection " + std::to_string(c.id) +
                            " sent upright: its rotation is not one");
    rotation = Quat(1, 0, 0, 0);
  }
  if (!SpawnPoseIsSane(position, rotation)) {
    world_.log().WriteError("Spawn of " + identity.gameObject().name() + " left out for connection " +
                            std::to_string(c.id) + ": its position is not finite or beyond the world's reach");
    return;
  }
  NetWriter m;
  m.WriteByte(uint8_t(MessageType::Spawn));
  m.WriteUint(identity.netId_);
  if (identity.sceneId_) {
    m.WriteByte(1);
    m.WriteUint(identity.sceneId_);
  } else {
    m.WriteByte(0);
    m.WriteText(identity.gameObject().templateName());
  }
  m.WriteBool(identity.owner_ == c.id);
  m.WriteBool(c.player.get() == &identity.gameObject());
  m.WriteVec3(position);
  m.WriteQuat(rotation);
  m.WriteUint(uint32_t(identity.behaviours_.size()));
  for (auto& b : identity.behaviours_) {
    NetWriter state;
    // A missing behaviour still writes an empty block. Blocks are matched by position on the
    // client, so leaving one out would shift every later state to the wrong behaviour.
    if (b) b->WriteFull(state);
    m.WriteBlock(state);
  }
  Queue(c, m);
  // sees and observers_ are two sides of one relation and must change together: Close, Unspawn,
  // IdentityDestroyed and ClearSight undo both. The observer starts at the current keptSerial_, so
  // calls kept from before the spawn are not sent to it.
  c.sees.emplace(identity.netId_, &identity);
  identity.observers_.push_back({&c, identity.keptSerial_});  // the spawn holds the pose
}

void NetworkSystem::SetClientReady(int connection) {
  Connection* c = Find(connection);
  if (!c || c->ready) return;
  c->ready = true;
  if (c->local) return;
  // Asks for a look round at the next send, whatever this connection's turn is. With sight on, a
  // client without a viewpoint gets only objects it sees regardless of distance in the loop below.
  c->lookNow = true;
  for (auto& [id, identity] : spawned_)
    if (identity && InSight(*c, *identity)) SendSpawn(*c, *identity);
}

void NetworkSystem::Destroy(GameObject& object) {
  auto* identity = object.GetComponent<NetworkIdentity>();
  // The network side goes first, while the id and the observers are still there to send the
  // Destroy message from.
  if (identity && serverActive_ && identity->spawned()) IdentityDestroyed(*identity);
  world_.Destroy(&object);
}

void NetworkSystem::IdentityDestroyed(NetworkIdentity& identity) {
  auto it = spawned_.find(identity.netId_);
  // The entry must belong to this very object. Once a table has been cleared or an id given to
  // another object, a late call for the old one must not remove the newcomer.
  if (it == spawned_.end() || it->second.get() != &identity) return;
  spawned_.erase(it);
  if (!serverActive_) return;
  grid_.Remove(identity.netId_);
  if (identity.ServerOnly) return;
  NetWriter m;
  m.WriteByte(uint8_t(MessageType::Destroy));
  m.WriteUint(identity.netId_);
  // Only connections that were sent the object hear of its end. The records are removed for those
  // not ready as well, but they get no message, since they drop their objects with the scene
  // change.
  for (auto& o : identity.observers_) {
    o.connection->sees.erase(identity.netId_);
    if (o.connection->ready) Queue(*o.connection, m);
  }
  identity.observers_.clear();
}

bool NetworkSystem::ReplacePlayerForConnection(int connection, GameObject& object) {
  Connection* c = Find(connection);
  auto* identity = object.GetComponent<NetworkIdentity>();
  if (!c || !identity || !serverActive_) return false;
  GameObject* old = c->player.get();
  if (old && old != &object)
    if (auto* oldIdentity = old->GetComponent<NetworkIdentity>()) oldIdentity->isLocalPlayer_ = false;
  Ref<GameObject> previous = c->player;
  // Set before Spawn, which reads it for isLocalPlayer_, and SendSpawn compares against it for the
  // local flag in the message. If the spawn is refused, the earlier player is put back.
  c->player = &object;
  c->helloDone = true;
  // A new object takes its owner from Spawn. One that is already out only changes hands: the flags
  // are updated here, and a remote client that already has it learns of it through the LocalPlayer
  // message.
  if (!identity->spawned()) {
    if (!Spawn(object, connection)) {
      c->player = previous;
      return false;
    }
  } else {
    identity->owner_ = connection;
    identity->hasAuthority_ = connection == 0;
    if (c->local) {
      identity->isLocalPlayer_ = true;
      for (auto& b : identity->behaviours_)
        if (b) b->OnStartLocalPlayer();
    }
  }
  if (!c->local) {
    // A character given to a client from out of its sight (made far off, or a respawn at a far
    // marker) reaches it first, and its new surroundings at the next send.
    if (c->ready) SendSpawn(*c, *identity);
    c->lookNow = true;
    NetWriter m;
    m.WriteByte(uint8_t(MessageType::LocalPlayer));
    m.WriteUint(identity->netId_);
    Queue(*c, m);
  } else {
    localPlayer_ = &object;
  }
  return true;
}

NetworkIdentity* NetworkSystem::FindLocalObject(uint32_t netId) const {
  auto it = spawned_.find(netId);
  return it == spawned_.end() ? nullptr : it->second.get();
}

std::vector<NetworkIdentity*> NetworkSystem::SpawnedObjects() const {
  std::vector<NetworkIdentity*> all;
  for (auto& [id, identity] : spawned_)
    if (identity) all.push_back(identity.get());
  return all;
}

GameObject* NetworkSystem::PlayerOf(int connection) const {
  auto it = connections_.find(connection);
  return it == connections_.end() ? nullptr : it->second->player.get();
}

std::vector<int> NetworkSystem::Connections() const {
  std::vector<int> ids;
  for (auto& [id, c] : connections_) ids.push_back(id);
  return ids;
}

bool NetworkSystem::IsReady(int connection) const {
  auto it = connections_.find(connection);
  return it != connections_.end() && it->second->ready;
}

GameObject* NetworkSystem::localPlayer() const { return localPlayer_.get(); }

void NetworkSystem::ClientReady() {
  // Sent once per scene: clientReady_ stays set until a new Scene message, or ServerChangeScene on
  // a host, clears it.
  if (!clientActive_ || clientReady_) return;
  clientReady_ = true;
  if (localClient_) {
    // The host takes the same path as a remote Ready message, through the handler when there is
    // one, but without a message.
    if (events_)
      events_->OnServerReady(0);
    else
      SetClientReady(0);
    return;
  }
  NetWriter m;
  m.WriteByte(uint8_t(MessageType::Ready));
  // The scene name and the load number together let the server tell whether this answer is for its
  // current load.
  m.WriteText(world_.activeSceneName());
  m.WriteUint(clientSceneLoad_);
  QueueToServer(m);
}

void NetworkSystem::ClientAddPlayer() {
  if (!clientActive_) return;
  if (localClient_) {
    Connection* local = Find(0);
    if (events_ && local && !local->player) events_->OnServerAddPlayer(0);
    return;
  }
  NetWriter m;
  m.WriteByte(uint8_t(MessageType::AddPlayer));
  QueueToServer(m);
}

// --- interest -----------------------------------------------------------------------------------

namespace {
// Connections take turns looking round: each once in this many sends (at 30 a second, ten times
// a second), so a send pays for a few of them, not all.
constexpr uint64_t kLookEvery = 3;
// Objects re-binned a send besides those that sent something: at least this many, and enough
// that every object is re-binned about once a second (at 30 sends) however many stand idle.
constexpr size_t kRebinSlice = 64;
// How far from its bin an object is looked for.
constexpr float kBinSlack = 8;
}  // namespace

void NetworkSystem::SetInterestRadius(std::optional<float> radius) {
  interestOverride_ = radius;
  // During a load only the override is stored; OnSceneLoaded chooses the radius when the level is
  // in. An empty value gives the choice back to the level's NetworkInterest.
  if (!serverActive_ || serverSceneLoading_) return;
  ChooseInterest(world_.activeScene());
  // ChooseInterest has just made an empty grid, so the objects are entered again now. Otherwise
  // they would come back a slice at a time and stay unseen until then.
  for (auto& [id, identity] : spawned_)
    if (identity && interestRadius_ > 0) Rebin(*identity);
  for (auto& [id, c] : connections_) {
    if (c->local || !c->ready) continue;
    c->lookNow = true;
    if (interestRadius_ <= 0)  // sight off: every client gets what it lacked
      for (auto& [netId, identity] : spawned_)
        if (identity) SendSpawn(*c, *identity);
  }
}

// Wider than the radius for coming into sight, so an object moving about on the edge is not
// spawned and removed over and over. At a radius of 100 it enters at 100 and leaves beyond 112.
float NetworkSystem::leaveRadius() const { return interestRadius_ * 1.1f + 2; }

void NetworkSystem::ChooseInterest(Scene* scene) {
  float radius = 0;
  if (interestOverride_) {
    radius = *interestOverride_;
  } else if (scene) {
    for (GameObject* o : world_.AllObjects())
      if (o->scene() == scene)
        if (auto* interest = o->GetComponent<NetworkInterest>()) {
          radius = interest->Radius;
          break;
        }
  }
  // Zero means sight is off and every ready client gets the objects that are not ServerOnly;
  // negative and non-finite settings count as that too. The cap at twice the largest spawn
  // coordinate keeps the squared radius within bounds.
  interestRadius_ = std::isfinite(radius) && radius > 0 ? std::min(radius, 2 * kMaxSpawnCoordinate) : 0;
  // Sized to half the radius but at least 8, so a radius of 100 gives 50 and one of 10 gives 8.
  // The new grid is empty, and callers with objects already spawned must bin them again.
  grid_ = InterestGrid<NetworkIdentity*>(interestRadius_ > 0 ? std::max(8.f, interestRadius_ / 2) : 50.f);
  if (interestRadius_ > 0)
    world_.log().Write("Clients see objects within " + std::to_string(int(std::lround(interestRadius_))) + " units of their player");
}

bool NetworkSystem::AlwaysSees(const Connection& c, const NetworkIdentity& identity) const {
  if (identity.AlwaysVisible || identity.owner_ == c.id) return true;
  // What its player rides in (a seat's vehicle) goes where the player goes.
  const GameObject* player = c.player.get();
  for (const GameObject* o = player ? player->parent() : nullptr; o; o = o->parent())
    if (o == &identity.gameObject()) return true;
  return false;
}

bool NetworkSystem::InSight(const Connection& c, const NetworkIdentity& identity) const {
  if (identity.ServerOnly) return false;
  if (interestRadius_ <= 0 || AlwaysSees(c, identity)) return true;
  if (!c.hasViewpoint) return false;
  // Measured from the last known viewpoint and not from the player itself, so a client keeps its
  // sight while its player is gone. A position that is not a number fails the comparison and is
  // out of sight.
  const Vec3 offset = identity.transform().position() - c.viewpoint;
  return glm::dot(offset, offset) <= interestRadius_ * interestRadius_;
}

bool NetworkSystem::Observes(int connection, const NetworkIdentity& identity) const {
  auto it = connections_.find(connection);
  if (it == connections_.end() || !identity.spawned()) return false;
  // The local connection counts as seeing whatever is spawned, because it shares the server's
  // objects and has no sees records.
  return it->second->local || it->second->sees.count(identity.netId_) != 0;
}

void NetworkSystem::Rebin(NetworkIdentity& identity) {
  if (identity.ServerOnly || !identity.spawned()) return;
  grid_.Place(identity.netId_, &identity, identity.transform().position());
}

void NetworkSystem::UpdateInterest() {
  // What sent a pose or a field this time has likely moved; the rest is re-binned a slice at a
  // time, so an object moved by other means is found within about a second.
  for (Ref<NetworkIdentity>& ref : keptPending_)
    if (NetworkIdentity* identity = ref.get()) Rebin(*identity);
  for (Ref<NetworkIdentity>& ref : dirty_)
    if (NetworkIdentity* identity = ref.get()) Rebin(*identity);
  if (!spawned_.empty()) {
    auto it = spawned_.lower_bound(rebinCursor_);
    // With 3000 objects the slice is 100, so 30 sends cover them all. With few objects it is
    // capped at their number, so none is binned twice in one send.
    const size_t slice = std::min(std::max(kRebinSlice, spawned_.size() / 30), spawned_.size());
    for (size_t k = 0; k < slice; ++k, ++it) {
      if (it == spawned_.end()) it = spawned_.begin();
      if (NetworkIdentity* identity = it->second.get()) Rebin(*identity);
    }
    // The cursor holds an id and not an iterator, so objects may come and go between sends.
    // lower_bound then picks up at the next id that still exists.
    rebinCursor_ = it == spawned_.end() ? 0 : it->first;
  }
  for (auto& [id, c] : connections_) {
    // Connections over their queue limit are about to be closed, and spawns for them would be
    // dropped by Queue while still being recorded as seen.
    if (c->local || !c->ready || c->overQueue) continue;
    if (!c->lookNow && (sends_ + uint64_t(id)) % kLookEvery != 0) continue;
    c->lookNow = false;
    LookAround(*c);
  }
}

void NetworkSystem::LookAround(Connection& c) {
  if (GameObject* player = c.player.get()) {
    const Vec3 at = player->transform().position();
    // A player at a position that is not finite leaves the old viewpoint standing, so the client
    // does not lose its surroundings over one bad value.
    if (std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) {
      c.viewpoint = at;
      c.hasViewpoint = true;
    }
  }
  // What its player rides in, wherever that object's root stands.
  for (GameObject* o = c.player ? c.player->parent() : nullptr; o; o = o->parent())
    if (auto* ride = o->GetComponent<NetworkIdentity>(); ride && ride->spawned()) SendSpawn(c, *ride);
  if (!c.hasViewpoint) return;  // no player yet: only what it always sees
  const float enter2 = interestRadius_ * interestRadius_;
  const float leave = leaveRadius(), leave2 = leave * leave;
  auto distance2 = [&](const NetworkIdentity& identity) {
    const Vec3 offset = identity.transform().position() - c.viewpoint;
    return glm::dot(offset, offset);
  };
  // Collected first because Unspawn erases from c.sees, the map being walked here. The negated
  // comparison also catches an object whose position is not a number, which would otherwise stay
  // in sight for good.
  std::vector<NetworkIdentity*> leaving;
  for (auto& [netId, identity] : c.sees)
    if (!AlwaysSees(c, *identity) && !(distance2(*identity) <= leave2)) leaving.push_back(identity);
  for (NetworkIdentity* identity : leaving) Unspawn(c, *identity);
  stats_.wentOutOfSight += leaving.size();
  // What sends is re-binned at every send; what does not, and so does not move on any client
  // either, may stand a little off its bin.
  std::vector<NetworkIdentity*> entering;
  // The grid knows where an object was last binned, so the search reaches a little further and the
  // exact distance decides: at a radius of 100 it looks within 108 and takes those within 100 now.
  // They are gathered first and sent after the sort.
  grid_.ForEachNear(c.viewpoint, interestRadius_ + kBinSlack, [&](const auto& entry) {
    if (!c.sees.count(entry.id) && distance2(*entry.value) <= enter2) entering.push_back(entry.value);
  });
  // In the order they were made, as a joiner gets them.
  std::sort(entering.begin(), entering.end(), [](auto* a, auto* b) { return a->netId_ < b->netId_; });
  for (NetworkIdentity* identity : entering) SendSpawn(c, *identity);
  stats_.cameIntoSight += entering.size();
}

void NetworkSystem::Unspawn(Connection& c, NetworkIdentity& identity) {
  // Erasing first doubles as the test for whether the client has the object at all; if not, no
  // message goes out.
  if (!c.sees.erase(identity.netId_)) return;
  std::erase_if(identity.observers_, [&](const auto& o) { return o.connection == &c; });
  NetWriter m;
  m.WriteByte(uint8_t(MessageType::Unspawn));
  m.WriteUint(identity.netId_);
  Queue(c, m);
}

void NetworkSystem::ClearSight() {
  // Must run before connections are freed and whenever clients start afresh, since observers_
  // holds pointers to connections and sees holds pointers to identities. Kept calls and pending
  // marks go too, as nobody is left to owe them to.
  for (auto& [id, c] : connections_) {
    c->sees.clear();
    c->lookNow = true;
    c->hasViewpoint = false;
  }
  for (auto& [id, identity] : spawned_)
    if (identity) {
      identity->observers_.clear();
      identity->kept_.clear();
      identity->keptPending_ = false;
      identity->fieldsPending_ = false;
    }
  keptPending_.clear();
  fieldsPending_.clear();
}

// --- sending ------------------------------------------------------------------------------------

void NetworkSystem::Queue(Connection& c, const NetWriter& message) {
  // Over the limit everything waiting is thrown away and the connection marked. Reliable messages
  // build on one another, so one cannot be left out and the rest sent; the connection is given up
  // instead, and later messages for it are dropped here.
  if (c.local || c.overQueue) return;
  if (message.size() > kMaxReliableMessage) {
    world_.log().WriteError("A message of " + std::to_string(message.size()) + " bytes is too large to send");
    return;
  }
  if (c.reliable.size() + message.size() > limits_.queueLimit) {
    c.overQueue = true;  // closed at the end of the frame
    (void)c.reliable.Take();
    return;
  }
  c.reliable.WriteBlock(message);
}

void NetworkSystem::QueueToServer(const NetWriter& message) {
  if (message.size() > kMaxReliableMessage) {
    world_.log().WriteError("A message of " + std::to_string(message.size()) + " bytes is too large to send");
    return;
  }
  toServer_.WriteBlock(message);
}

namespace {
// Splits a run of [length][message] blocks into packets of at most `cap` bytes.
void SendRuns(Transport& transport, int peer, Channel channel, const std::vector<uint8_t>& run, size_t cap,
              NetworkSystem::Stats& stats) {
  NetReader r(run);
  std::vector<uint8_t> packet;
  while (!r.AtEnd()) {
    // Offsets are taken from how much the reader has left before and after a block, so the length
    // prefix is copied along with the message and the receiver can split the packet the same way.
    size_t before = run.size() - r.remaining();
    r.ReadBlock();
    size_t after = run.size() - r.remaining();
    size_t length = after - before;
    // A block is never split. With a cap of 1000 and blocks of 600, 300 and 200 bytes, the first
    // two share a packet of 900 and the third starts a new one. A single block over the cap is
    // sent alone.
    if (!packet.empty() && packet.size() + length > cap) {
      transport.Send(peer, channel, packet);
      stats.packetsSent++;
      stats.bytesSent += packet.size();
      packet.clear();
    }
    packet.insert(packet.end(), run.begin() + long(before), run.begin() + long(after));
  }
  if (!packet.empty()) {
    transport.Send(peer, channel, packet);
    stats.packetsSent++;
    stats.bytesSent += packet.size();
  }
}
}  // namespace

void NetworkSystem::FlushConnection(Connection& c) {
  if (!transport_) return;
  if (c.reliable.size()) SendRuns(*transport_, c.id, Channel::Reliable, c.reliable.Take(), kMaxReliableMessage, stats_);
  // Checked after handing over, when the transport's backlog includes this send. A peer that takes
  // data too slowly is marked here and closed by CloseStalled in a later frame.
  if (!c.local && transport_->QueuedBytes(c.id) > limits_.queueLimit) c.overQueue = true;
}

void NetworkSystem::FlushLatest() {
  if (latest_.empty()) return;
  // One run of packets for everyone; each packet knows which calls in it leave someone out.
  struct LeftOut {
    int connection;
    size_t from, to;  // the call's block in the packet
  };
  struct Packet {
    NetWriter bytes;
    std::vector<LeftOut> leftOut;
  };
  std::vector<Packet> packets(1);
  for (auto& [key, call] : latest_) {
    NetWriter block;
    block.WriteVarUint(call.message.size());
    size_t length = block.size() + call.message.size();
    // The first test lets a call into an empty packet whatever its size, so no empty packet is
    // left behind.
    if (packets.back().bytes.size() && packets.back().bytes.size() + length > kMaxUnreliablePacket) packets.emplace_back();
    Packet& p = packets.back();
    size_t from = p.bytes.size();
    p.bytes.WriteBytes(block.bytes().data(), block.size());
    p.bytes.WriteBytes(call.message.data(), call.message.size());
    // Offsets and not the call itself are noted, so that most connections can share one buffer and
    // only those left out of something need a packet of their own.
    if (call.except >= 0) p.leftOut.push_back({call.except, from, p.bytes.size()});
  }
  latest_.clear();
  if (!transport_) return;
  std::vector<int> everyone;
  for (auto& [id, c] : connections_)
    if (!c->local && c->ready && !c->overQueue) everyone.push_back(id);
  auto count = [&](size_t peers, size_t bytes) {
    stats_.packetsSent += peers;
    stats_.bytesSent += peers * bytes;
  };
  for (const Packet& p : packets) {
    std::vector<int> whole;
    for (int id : everyone) {
      bool left = std::any_of(p.leftOut.begin(), p.leftOut.end(), [&](const LeftOut& l) { return l.connection == id; });
      if (!left) {
        whole.push_back(id);
        continue;
      }
      // The packet without the calls that leave this connection out (its own pose, say).
      std::vector<uint8_t> own;
      // Copies the stretches between the left-out blocks, which were noted in ascending order.
      // With 300 bytes and blocks 50 to 90 and 200 to 240 left out, it copies 0 to 50, 90 to 200
      // and 240 to 300.
      size_t at = 0;
      const std::vector<uint8_t>& all = p.bytes.bytes();
      for (const LeftOut& l : p.leftOut)
        if (l.connection == id) {
          own.insert(own.end(), all.begin() + long(at), all.begin() + long(l.from));
          at = l.to;
        }
      own.insert(own.end(), all.begin() + long(at), all.end());
      if (own.empty()) continue;
      transport_->Send(id, Channel::Unreliable, own);
      count(1, own.size());
    }
    if (whole.empty()) continue;
    transport_->SendToEach(whole, Channel::Unreliable, p.bytes.bytes());
    count(whole.size(), p.bytes.size());
  }
}

namespace {
// How often an observer gets an object's newest calls, by its distance from the observer's
// player: every send within 20 units (arm's and a rifle's close range), every second send (15 a
// second at 30) to 60, every fourth to 140, every eighth beyond, where the fog has nearly taken
// the figure. What a far observer is sent is always the newest, and it is sent the newest it
// lacks even after the object went quiet, so its copy ends where the server's is.
int SendEveryAt(float distance2) {
  if (distance2 <= 20.f * 20.f) return 1;
  if (distance2 <= 60.f * 60.f) return 2;
  if (distance2 <= 140.f * 140.f) return 4;
  return 8;
}
}  // namespace

bool NetworkSystem::DueNow(const Connection& c, const NetworkIdentity& identity) const {
  // Without a viewpoint there is no distance to go by, so nothing is held back.
  if (!c.hasViewpoint) return true;
  const Vec3 offset = identity.transform().position() - c.viewpoint;
  const uint64_t every = uint64_t(SendEveryAt(glm::dot(offset, offset)));
  // Objects take their turns at different sends, so a far observer's calls spread over them.
  return (sends_ + identity.netId_) % every == 0;
}

void NetworkSystem::FlushLatestInSight() {
  if (keptPending_.empty()) return;
  auto send = [&](Connection& c) {
    transport_->Send(c.id, Channel::Unreliable, c.unreliable);
    stats_.packetsSent++;
    stats_.bytesSent += c.unreliable.size();
    c.unreliable.clear();
  };
  NetWriter length;
  size_t stillPending = 0;
  for (Ref<NetworkIdentity>& ref : keptPending_) {
    NetworkIdentity* identity = ref.get();
    if (!identity || !identity->spawned()) continue;
    bool everyoneHasIt = true;
    for (auto& o : identity->observers_) {
      Connection* c = o.connection;
      // Serials stand in for a send list per observer. If an observer got up to 5 and the object
      // holds calls with serials 4, 7 and 8, the last two are sent and got becomes 8; overwritten
      // calls in between are simply gone.
      if (o.got >= identity->keptSerial_) continue;
      if (!c->ready || c->overQueue) continue;  // it is spawned to again, or closed
      if (!transport_ || !DueNow(*c, *identity)) {
        everyoneHasIt = false;
        continue;
      }
      for (const auto& kept : identity->kept_) {
        // A call that leaves this connection out still counts as delivered when got is raised
        // below, otherwise the object would stay pending on its account.
        if (kept.serial <= o.got || kept.except == c->id) continue;
        length.Clear();
        length.WriteVarUint(kept.message.size());
        const size_t size = length.size() + kept.message.size();
        if (!c->unreliable.empty() && c->unreliable.size() + size > kMaxUnreliablePacket) send(*c);
        c->unreliable.insert(c->unreliable.end(), length.bytes().begin(), length.bytes().end());
        c->unreliable.insert(c->unreliable.end(), kept.message.begin(), kept.message.end());
      }
      o.got = identity->keptSerial_;
    }
    if (everyoneHasIt)
      identity->keptPending_ = false;
    else
      keptPending_[stillPending++] = ref;
  }
  keptPending_.resize(stillPending);
  for (auto& [id, c] : connections_)
    if (!c->unreliable.empty()) send(*c);
}

void NetworkSystem::SendDeltas() {
  for (Ref<NetworkIdentity>& ref : dirty_) {
    NetworkIdentity* identity = ref.get();
    if (!identity) continue;
    identity->dirtyQueued_ = false;
    for (auto& b : identity->behaviours_) {
      NetworkBehaviour* behaviour = b.get();
      if (!behaviour || !behaviour->dirtyBits_) continue;
      // Paced fields are not written now but noted as owed, so far observers get them less often.
      // Other changes are written once and the same message is queued for every ready observer.
      if (behaviour->pacedFields_ && interestRadius_ > 0 && identity->spawned() && !identity->ServerOnly) {
        // Each observer is owed the changed fields, and sent what it is owed when its turn comes.
        for (auto& o : identity->observers_) {
          auto owed = std::find_if(o.owedFields.begin(), o.owedFields.end(),
                                   [&](const auto& f) { return f.first == behaviour->componentIndex_; });
          if (owed == o.owedFields.end())
            o.owedFields.emplace_back(behaviour->componentIndex_, behaviour->dirtyBits_);
          else
            owed->second |= behaviour->dirtyBits_;
        }
        if (!identity->fieldsPending_) {
          identity->fieldsPending_ = true;
          fieldsPending_.emplace_back(identity);
        }
      } else if (!identity->observers_.empty() && identity->spawned() && !identity->ServerOnly) {
        NetWriter fields;
        behaviour->WriteDelta(fields, behaviour->dirtyBits_);
        NetWriter m;
        m.WriteByte(uint8_t(MessageType::Sync));
        m.WriteUint(identity->netId_);
        m.WriteUint(uint32_t(behaviour->componentIndex_));
        m.WriteBlock(fields);
        for (auto& o : identity->observers_)
          if (o.connection->ready) Queue(*o.connection, m);
      }
      // Cleared even when nobody observes the object: whoever comes to see it later gets the full
      // state with the spawn.
      behaviour->dirtyBits_ = 0;
    }
  }
  dirty_.clear();
  SendOwedFieldsOfAll();
}

void NetworkSystem::QueueDelta(Connection& c, NetworkIdentity& identity, NetworkBehaviour& behaviour, uint64_t mask) {
  NetWriter fields;
  behaviour.WriteDelta(fields, mask);  // the fields' values now: the newest
  NetWriter m;
  m.WriteByte(uint8_t(MessageType::Sync));
  m.WriteUint(identity.netId_);
  m.WriteUint(uint32_t(behaviour.componentIndex_));
  m.WriteBlock(fields);
  Queue(c, m);
}

// Returns whether the observer is still owed something after the call. With now set it does not
// wait for its turn, which SendCall uses to keep fields ahead of a call.
bool NetworkSystem::SendOwedFields(NetworkIdentity& identity, NetworkIdentity::Observer& o, bool now) {
  if (o.owedFields.empty()) return false;
  if (!o.connection->ready) {
    o.owedFields.clear();  // it is spawned to afresh, with its whole state
    return false;
  }
  if (!now && !DueNow(*o.connection, identity)) return true;
  for (const auto& [index, mask] : o.owedFields)
    if (index >= 0 && size_t(index) < identity.behaviours_.size())
      if (NetworkBehaviour* behaviour = identity.behaviours_[size_t(index)].get(); behaviour && mask)
        QueueDelta(*o.connection, identity, *behaviour, mask);
  o.owedFields.clear();
  return false;
}

void NetworkSystem::SendOwedFieldsOfAll() {
  size_t still = 0;
  for (Ref<NetworkIdentity>& ref : fieldsPending_) {
    NetworkIdentity* identity = ref.get();
    if (!identity || !identity->spawned()) continue;
    bool owing = false;
    // The compound form calls SendOwedFields for every observer. A short-circuiting "or" would
    // stop at the first one still owed and leave the others waiting.
    for (auto& o : identity->observers_) owing |= SendOwedFields(*identity, o, false);
    if (owing)
      fieldsPending_[still++] = ref;
    else
      identity->fieldsPending_ = false;
  }
  fieldsPending_.resize(still);
}

void NetworkSystem::Flush() {
  if (serverActive_) {
    ++sends_;
    // Comes first because UpdateInterest reads dirty_ and keptPending_ to find what moved, and the
    // steps below empty them. Spawns it queues also go ahead of this send's deltas for the same
    // objects.
    if (interestRadius_ > 0) UpdateInterest();
    SendDeltas();
    // Reliable messages are handed over before the unreliable calls, so spawns are under way
    // before the calls that need them. The channels keep no order between them, and a call that
    // overtakes its spawn is dropped by the client.
    for (auto& [id, c] : connections_) FlushConnection(*c);
    FlushLatest();         // every newest call to every client (sight off)
    FlushLatestInSight();  // each to those that see its object, far ones less often
  } else if (clientActive_ && transport_ && toServer_.size()) {
    if (clientConnected_) SendRuns(*transport_, 0, Channel::Reliable, toServer_.Take(), kMaxReliableMessage, stats_);
  }
}

void NetworkSystem::FrameEnd() {
  float dt = world_.clock().unscaledDeltaTime;
  if (keepalive_ && transport_) {
    keepalive_->since += dt;
    if (keepalive_->since >= keepalive_->interval) {
      keepalive_->since = 0;
      transport_->SendRaw(keepalive_->address, keepalive_->port, keepalive_->datagram);
    }
  }
  // The load check and the closing of stalled connections run each frame, ahead of the send
  // interval, so they do not depend on how often data is sent.
  CheckServerLoad();
  if (serverActive_) CloseStalled();
  if (!serverActive_ && !clientActive_) return;
  sinceSend_ += dt;
  // The small tolerance keeps rounding in the summed frame times from putting a due send off by a
  // whole frame.
  if (sinceSend_ + 1e-6f < sendInterval_) return;
  // The remainder is carried over, so the average rate holds: at an interval of 0.04 and a sum of
  // 0.05, 0.01 stays. After a long frame of 0.1 there is one send and 0.02 stays; missed sends are
  // not made up for.
  sinceSend_ = sendInterval_ > 0 ? std::fmod(sinceSend_, sendInterval_) : 0.f;
  Flush();
  if (transport_) transport_->FlushSends();  // out now, not at the next poll
}

void NetworkSystem::SetKeepalive(std::string address, uint16_t port, std::vector<uint8_t> datagram, float interval) {
  keepalive_ = Keepalive{std::move(address), port, std::move(datagram), interval, 0};
  // At once: a relay port goes only to the client whose claim is its first datagram, so the
  // claim must leave before the transport's own first packet (which waits for the next poll).
  if (transport_) transport_->SendRaw(keepalive_->address, keepalive_->port, keepalive_->datagram);
}

void NetworkSystem::MarkDirty(NetworkIdentity& identity) {
  // The flag keeps an object in dirty_ once however many fields change before the next send.
  // SendDeltas clears it when it takes the object out.
  if (identity.dirtyQueued_) return;
  identity.dirtyQueued_ = true;
  dirty_.emplace_back(&identity);
}

void NetworkSystem::SendCommand(NetworkBehaviour& from, const NetMethod& method, const NetWriter& args) {
  NetworkIdentity* identity = from.identity();
  if (!clientActive_ || !identity || !identity->spawned()) {
    world_.log().Write("Command " + method.name + " not sent: not connected or the object is not spawned");
    return;
  }
  NetWriter m;
  m.WriteByte(uint8_t(MessageType::Command));
  m.WriteUint(identity->netId_);
  m.WriteUint(uint32_t(from.componentIndex_));
  m.WriteUint(method.id);
  m.WriteBlock(args);
  QueueToServer(m);
}

void NetworkSystem::SendCall(NetworkBehaviour& from, const NetMethod& method, const NetWriter& args, int only,
                             int except) {
  NetworkIdentity* identity = from.identity();
  if (!identity || !identity->spawned() || identity->ServerOnly) return;
  NetWriter m;
  m.WriteByte(uint8_t(MessageType::Call));
  m.WriteUint(identity->netId_);
  m.WriteUint(uint32_t(from.componentIndex_));
  m.WriteUint(method.id);
  m.WriteBlock(args);
  // A coalesced call rides the unreliable channel only while it fits one datagram.
  if (method.coalesce && only < 0 && m.size() + 8 <= kMaxUnreliablePacket) {
    bool anyone = std::any_of(identity->observers_.begin(), identity->observers_.end(),
                              [&](const auto& o) { return o.connection->id != except; });
    // Nothing is kept when no one but the excepted connection sees the object. A client that comes
    // into sight later starts from the state and pose in its spawn.
    if (!anyone) return;
    if (interestRadius_ <= 0) {
      // The key is object, component and method, so a newer call replaces an older one still
      // waiting and only the last one before a send goes out.
      latest_[LatestKey{identity->netId_, from.componentIndex_, method.id}] = LatestCall{m.Take(), except};
      return;
    }
    auto kept = std::find_if(identity->kept_.begin(), identity->kept_.end(), [&](const auto& k) {
      return k.component == from.componentIndex_ && k.method == method.id;
    });
    if (kept == identity->kept_.end())
      kept = identity->kept_.insert(identity->kept_.end(), {from.componentIndex_, method.id, {}, -1, 0});
    kept->message = m.Take();
    kept->except = except;
    // A fresh serial marks the call as new to every observer, even those that already got the call
    // it replaces. It must rise with each change, as FlushLatestInSight compares nothing else to
    // decide what to send.
    kept->serial = ++identity->keptSerial_;
    if (!identity->keptPending_) {
      identity->keptPending_ = true;
      keptPending_.emplace_back(identity);
    }
    return;
  }
  for (auto& o : identity->observers_) {
    Connection* c = o.connection;
    if ((only >= 0 && c->id != only) || c->id == except || !c->ready) continue;
    SendOwedFields(*identity, o, true);  // the fields a call may read arrive before it
    Queue(*c, m);
  }
}

}  // namespace engine::net
