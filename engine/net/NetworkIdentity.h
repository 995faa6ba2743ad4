#pragma once
// NetworkIdentity: marks the root of an object that exists on the server and its clients.
// The server gives it an instance number when it spawns (from 1, never reused in a game),
// and an owner when a client's connection owns it (its player and what the player controls).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::net {

class NetworkBehaviour;
namespace detail {
struct ServerConnection;
}

class NetworkIdentity : public Component {
 public:
  // Authored: exists on the server only (never spawned to clients).
  bool ServerOnly = false;
  // Authored: every client has it spawned wherever its player stands (the game's shared state,
  // a connection's own helpers), even in a level that shows each client only what is near.
  bool AlwaysVisible = false;

  uint32_t netId() const { return netId_; }
  bool isServer() const { return isServer_; }
  bool isClient() const { return isClient_; }
  bool isLocalPlayer() const { return isLocalPlayer_; }
  bool hasAuthority() const { return hasAuthority_; }
  bool spawned() const { return netId_ != 0; }
  // On the server: the connection that owns the object, or -1 (0 is the host's own client).
  int connectionToClient() const { return owner_; }
  // The template it was made from (its asset name); empty for an object of a scene file.
  const std::string& assetId() const;
  uint32_t sceneId() const { return sceneId_; }
  const std::vector<Ref<NetworkBehaviour>>& behaviours() const { return behaviours_; }

  void OnDestroy() override;
  static void Describe(ClassBuilder<NetworkIdentity>& c);

 private:
  friend class NetworkSystem;
  friend class NetworkBehaviour;
  void CollectBehaviours();

  uint32_t netId_ = 0;
  uint32_t sceneId_ = 0;
  int owner_ = -1;
  bool isServer_ = false;
  bool isClient_ = false;
  bool isLocalPlayer_ = false;
  bool hasAuthority_ = false;
  bool dirtyQueued_ = false;
  // Server: the remote connections that have it spawned, which its fields and calls go to, each
  // with the newest of its newest-only calls (kept_) it has been sent.
  struct Observer {
    detail::ServerConnection* connection;
    uint64_t got;  // a keptSerial_
    // Paced fields it has not been sent yet: (behaviour index, mask) pairs.
    std::vector<std::pair<int, uint64_t>> owedFields = {};
  };
  std::vector<Observer> observers_;
  // Server, in a level that shows each client what is near: the newest call of each of its
  // newest-only methods (a pose), kept until every observer has had it; a far observer gets
  // them less often than a near one.
  struct KeptCall {
    int component;
    uint32_t method;
    std::vector<uint8_t> message;
    int except;       // the connection it leaves out, or -1
    uint64_t serial;  // keptSerial_ when it came
  };
  std::vector<KeptCall> kept_;
  uint64_t keptSerial_ = 0;
  bool keptPending_ = false;  // in the server's list of objects with calls some observer lacks
  bool fieldsPending_ = false;  // in the server's list of objects with fields some observer lacks
  std::vector<Ref<NetworkBehaviour>> behaviours_;
};

}  // namespace engine::net
