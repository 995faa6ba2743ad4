#pragma once
// EnvironmentManager: the shared day clock and felled-tree log on the shared game-state object.
#include "engine/net/NetworkBehaviour.h"

namespace game {

class EnvironmentManager : public engine::net::NetworkBehaviour {};

}  // namespace game
