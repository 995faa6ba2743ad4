#include "game/items/ItemManager.h"

namespace game {

VANTOR_COMPONENT(ItemManager, engine::Component);

}  // namespace game
