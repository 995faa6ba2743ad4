#pragma once
// PlayersManager: the synchronised roster of players and teams on the shared game-state object.
#include "engine/net/NetworkBehaviour.h"

namespace game {

class PlayersManager : public engine::net::NetworkBehaviour {};

}  // namespace game
