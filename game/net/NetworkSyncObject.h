#pragma once
// NetworkSyncObject: the shared game-state object of a running game, made once by the server
// when the first client is ready and spawned to everyone. It only points at the components on
// its own object that hold that state; any of them may be absent from its template.
#include "engine/core/Ref.h"
#include "engine/net/NetworkBehaviour.h"

namespace game {

class PlayersManager;
class ScoreManager;
class ChatLog;
class EnvironmentManager;

class NetworkSyncObject : public engine::net::NetworkBehaviour {
 public:
  engine::Ref<PlayersManager> playersManager;
  engine::Ref<ScoreManager> scoreManager;
  engine::Ref<ChatLog> chatLog;
  engine::Ref<EnvironmentManager> environment;

  void OnCreate() override;
};

}  // namespace game
