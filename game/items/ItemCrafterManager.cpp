/*
 * Registers a component that adds nothing to its engine base class.
 */
#include "game/items/ItemCrafterManager.h"

namespace game {

VANTOR_COMPONENT(ItemCrafterManager, engine::Component);

}  // namespace game
