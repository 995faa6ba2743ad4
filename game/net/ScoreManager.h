#pragma once
// ScoreManager: the server's kill and death bookkeeping on the shared game-state object.
#include "engine/net/NetworkBehaviour.h"

namespace game {

class ScoreManager : public engine::net::NetworkBehaviour {};

}  // namespace game
