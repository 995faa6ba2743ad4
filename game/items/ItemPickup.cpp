#include "game/items/ItemPickup.h"

namespace game {

VANTOR_COMPONENT(ItemPickup, engine::Component);

}  // namespace game
