/*
 * Looks up four components on its own object at creation and keeps references to them, so the
 * shared state can be reached through this one component.
 */
#include "game/net/NetworkSyncObject.h"

#include "engine/core/GameObject.h"
#include "game/net/ChatLog.h"
#include "game/net/PlayersManager.h"
#include "game/net/ScoreManager.h"
#include "game/world/EnvironmentManager.h"

namespace game {

void NetworkSyncObject::OnCreate() {
  playersManager = gameObject().GetComponent<PlayersManager>();
  scoreManager = gameObject().GetComponent<ScoreManager>();
  chatLog = gameObject().GetComponent<ChatLog>();
  environment = gameObject().GetComponent<EnvironmentManager>();
}

VANTOR_COMPONENT(NetworkSyncObject, engine::net::NetworkBehaviour);

}  // namespace game
