/*
 * Registers the type, which adds no members of its own to NetworkBehaviour.
 */
#include "game/world/EnvironmentManager.h"

namespace game {

VANTOR_COMPONENT(EnvironmentManager, engine::net::NetworkBehaviour);

}  // namespace game
