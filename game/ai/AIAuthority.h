#pragma once
// Where the AI decides: on the server, or on a device off the network. A client never does.
#include "engine/core/World.h"
#include "engine/net/NetworkSystem.h"

namespace game {

inline bool AIDecidesOn(engine::World& world) {
  engine::net::NetworkSystem* net = world.GetSystem<engine::net::NetworkSystem>();
  return !net || net->serverActive() || !net->clientActive();
}

}  // namespace game
