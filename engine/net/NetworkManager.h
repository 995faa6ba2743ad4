#pragma once
// NetworkManager: the component that starts and stops a device's game as host, server or
// client, names the online and offline scenes, and holds the templates the network may spawn.
// It keeps its object across scene loads; a second manager (a scene loaded again) removes
// itself. Games derive it (GameNetwork) and override the handlers below.
#include <string>
#include <vector>

#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"
#include "engine/net/NetworkSystem.h"

namespace engine::net {

class NetworkManager : public Component, public NetworkEvents {
 public:
  Prefab PlayerPrefab;               // every connection's player object
  std::vector<Prefab> SpawnPrefabs;  // what else the server may spawn
  std::string OnlineScene;
  std::string OfflineScene;
  std::string NetworkAddress = "localhost";
  int NetworkPort = 7777;
  int MaxConnections = 4;  // the host's own client included
  bool AutoCreatePlayer = true;
  float SendRate = 30;

  // The current world's manager, or nullptr.
  static NetworkManager* singleton();

  // Host: server and local client in one. A limit of one connection takes only the local
  // client and opens no socket.
  bool StartHost();
  bool StartHost(int maxConnections);
  bool StartServer();
  bool StartClient();
  void StopHost();
  void StopServer();
  void StopClient();
  bool isNetworkActive() const;
  NetworkSystem& system() const;

  // Handlers. The defaults are the standard handling; overrides call them.
  void OnServerReady(int connection) override;
  void OnServerAddPlayer(int connection) override;
  void OnClientSceneChanged() override;
  void OnClientDisconnect() override;
  virtual void OnStartServer() {}
  virtual void OnStartHost() {}
  virtual void OnStartClient() {}
  virtual void OnStopServer() {}
  virtual void OnStopClient() {}

  void OnCreate() override;
  void OnDestroy() override;
  static void Describe(ClassBuilder<NetworkManager>& c);

 private:
  void RegisterPrefabs();
  void ToOfflineScene();
  bool duplicate_ = false;
};

}  // namespace engine::net
