/*
 * Registers DamageBase under NetworkBehaviour; the class adds only two synchronised fields.
 */
#include "game/combat/DamageBase.h"

#include "engine/content/ComponentRegistry.h"

namespace game {

VANTOR_COMPONENT(DamageBase, engine::net::NetworkBehaviour);

}  // namespace game
