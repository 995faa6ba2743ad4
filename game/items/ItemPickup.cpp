/*
 * Registers ItemPickup as a component type, with no fields described.
 */
#include "game/items/ItemPickup.h"

#include "engine/content/ComponentRegistry.h"

namespace game {

VANTOR_COMPONENT(ItemPickup, engine::Component);

}  // namespace game
