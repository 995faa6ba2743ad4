/*
 * Turns a component's settings into calls on the world's NetworkSystem, and answers the events
 * that system sends back. OnCreate makes the first manager the event receiver, and the start
 * methods register templates and set the send rate before opening anything. From then on the
 * handlers carry a connection along: a loaded scene leads to ready and a request for a player,
 * which the server meets by making one from PlayerPrefab. Stopping runs the stop handlers and goes
 * back to the offline scene.
 */
#include "engine/net/NetworkManager.h"

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"

namespace engine::net {

// Searches the current world on each call and passes over managers marked as duplicates; without a
// current world it gives nullptr.
NetworkManager* NetworkManager::singleton() {
  NetworkSystem* system = NetworkSystem::Current();
  World* world = World::current();
  if (!world) return nullptr;
  for (NetworkManager* m : world->FindObjectsOfType<NetworkManager>())
    if (!m->duplicate_) return m;
  (void)system;
  return nullptr;
}

NetworkSystem& NetworkManager::system() const { return NetworkSystem::Of(world()); }

void NetworkManager::OnCreate() {
  for (NetworkManager* other : world().FindObjectsOfType<NetworkManager>())
    if (other != this && !other->duplicate_) {
      // The first manager stays for the whole run; this copy came with a scene loaded again.
      duplicate_ = true;
      // Returning right after this keeps the copy from replacing the first manager as event
      // receiver.
      world().Destroy(&gameObject());
      return;
    }
  engine::DontDestroyOnLoad(gameObject());
  system().SetEvents(this);
  system().SetSendRate(SendRate);
  RegisterPrefabs();
}

void NetworkManager::OnDestroy() {
  // A duplicate must leave without touching the system, or its removal would end the game the
  // first manager is running.
  if (duplicate_) return;
  if (NetworkSystem* s = world().GetSystem<NetworkSystem>()) {
    s->StopClient();
    s->StopServer();
    s->SetEvents(nullptr);
  }
}

// Runs at creation and again at each start, so templates added to SpawnPrefabs in between are
// registered too.
void NetworkManager::RegisterPrefabs() {
  system().RegisterPrefab(PlayerPrefab);
  for (const Prefab& p : SpawnPrefabs) system().RegisterPrefab(p);
}

bool NetworkManager::isNetworkActive() const { return system().serverActive() || system().clientActive(); }

bool NetworkManager::StartHost() { return StartHost(MaxConnections); }

bool NetworkManager::StartHost(int maxConnections) {
  RegisterPrefabs();
  system().SetSendRate(SendRate);
  std::string error;
  // The limit counts the host's own client: 4 allows three remote connections, while 1 allows none
  // and does not listen.
  bool listen = maxConnections > 1;
  if (!system().StartServer(uint16_t(NetworkPort), maxConnections - 1, listen, error)) {
    world().log().WriteError("Host could not start: " + error);
    return false;
  }
  OnStartServer();
  OnStartHost();
  // The scene change is asked for before the local client starts, and is skipped when the online
  // scene is already active.
  if (!OnlineScene.empty() && OnlineScene != world().activeSceneName()) system().ServerChangeScene(OnlineScene);
  system().StartLocalClient();
  OnStartClient();
  return true;
}

bool NetworkManager::StartServer() {
  RegisterPrefabs();
  system().SetSendRate(SendRate);
  std::string error;
  if (!system().StartServer(uint16_t(NetworkPort), MaxConnections, true, error)) {
    world().log().WriteError("Server could not start: " + error);
    return false;
  }
  OnStartServer();
  if (!OnlineScene.empty() && OnlineScene != world().activeSceneName()) system().ServerChangeScene(OnlineScene);
  return true;
}

bool NetworkManager::StartClient() {
  RegisterPrefabs();
  system().SetSendRate(SendRate);
  std::string error;
  if (!system().StartClient(NetworkAddress, uint16_t(NetworkPort), error)) {
    world().log().WriteError("Client could not start: " + error);
    return false;
  }
  OnStartClient();
  return true;
}

void NetworkManager::ToOfflineScene() {
  if (!OfflineScene.empty() && OfflineScene != world().activeSceneName()) world().LoadScene(OfflineScene);
}

void NetworkManager::StopHost() {
  // Read before anything stops, since afterwards it could no longer tell whether there was a game
  // to leave.
  bool wasActive = isNetworkActive();
  system().StopClient();
  if (system().serverActive()) {
    system().StopServer();
    OnStopServer();
  }
  if (wasActive) {
    OnStopClient();
    ToOfflineScene();
  }
}

void NetworkManager::StopServer() {
  if (!system().serverActive()) return;
  system().StopServer();
  OnStopServer();
  ToOfflineScene();
}

void NetworkManager::StopClient() {
  // On a host, stopping the client ends the server as well.
  if (system().serverActive()) return StopHost();
  bool wasActive = system().clientActive();
  system().StopClient();
  if (wasActive) OnStopClient();
  ToOfflineScene();
}

void NetworkManager::OnServerReady(int connection) { system().SetClientReady(connection); }

// Without a template the connection stays without a player and an error is logged.
void NetworkManager::OnServerAddPlayer(int connection) {
  if (!PlayerPrefab) {
    world().log().WriteError("No player template: connection " + std::to_string(connection) + " gets no player");
    return;
  }
  GameObject* player = engine::Instantiate(PlayerPrefab, Vec3(0), math::Identity());
  if (player) system().ReplacePlayerForConnection(connection, *player);
}

// Ready is sent before the player is asked for.
void NetworkManager::OnClientSceneChanged() {
  system().ClientReady();
  if (AutoCreatePlayer) system().ClientAddPlayer();
}

void NetworkManager::OnClientDisconnect() {
  OnStopClient();
  ToOfflineScene();
}

void NetworkManager::Describe(ClassBuilder<NetworkManager>& c) {
  c.Field("PlayerPrefab", &NetworkManager::PlayerPrefab);
  c.Field("SpawnPrefabs", &NetworkManager::SpawnPrefabs);
  c.Field("OnlineScene", &NetworkManager::OnlineScene);
  c.Field("OfflineScene", &NetworkManager::OfflineScene);
  c.Field("NetworkAddress", &NetworkManager::NetworkAddress);
  c.Field("NetworkPort", &NetworkManager::NetworkPort);
  c.Field("MaxConnections", &NetworkManager::MaxConnections);
  c.Field("AutoCreatePlayer", &NetworkManager::AutoCreatePlayer);
  c.Field("SendRate", &NetworkManager::SendRate);
}

VANTOR_COMPONENT(NetworkManager, engine::Component);

}  // namespace engine::net
