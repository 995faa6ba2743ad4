#include "game/items/ItemData.h"

namespace game {

VANTOR_COMPONENT(ItemData, engine::net::NetworkBehaviour);

}  // namespace game
