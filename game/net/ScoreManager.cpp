/*
 * Registers the score component with the engine as a network behaviour.
 */
#include "game/net/ScoreManager.h"

namespace game {

VANTOR_COMPONENT(ScoreManager, engine::net::NetworkBehaviour);

}  // namespace game
