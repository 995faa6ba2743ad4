/*
 * Gives the behaviours under a networked object their numbers and their link back to it, and tells
 * the network system when a spawned object is destroyed.
 */
#include "engine/net/NetworkIdentity.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/NetworkSystem.h"

namespace engine::net {

const std::string& NetworkIdentity::assetId() const { return gameObject().templateName(); }

// Rebuilds the list from nothing, so it can be repeated; a behaviour's componentIndex_ equals its
// position in behaviours_, from 0.
void NetworkIdentity::CollectBehaviours() {
  behaviours_.clear();
  int index = 0;
  for (NetworkBehaviour* b : gameObject().GetComponentsInChildren<NetworkBehaviour>(true)) {
    b->componentIndex_ = index++;
    b->identity_ = this;
    behaviours_.emplace_back(b);
  }
}

void NetworkIdentity::OnDestroy() {
  if (!spawned()) return;
  if (NetworkSystem* system = world().GetSystem<NetworkSystem>()) system->IdentityDestroyed(*this);
}

void NetworkIdentity::Describe(ClassBuilder<NetworkIdentity>& c) {
  c.Field("ServerOnly", &NetworkIdentity::ServerOnly);
  c.Field("AlwaysVisible", &NetworkIdentity::AlwaysVisible);
}

VANTOR_COMPONENT(NetworkIdentity, engine::Component);

}  // namespace engine::net
