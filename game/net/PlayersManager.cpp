/*
 * Registers the roster component with the engine as a network behaviour.
 */
#include "game/net/PlayersManager.h"

namespace game {

VANTOR_COMPONENT(PlayersManager, engine::net::NetworkBehaviour);

}  // namespace game
