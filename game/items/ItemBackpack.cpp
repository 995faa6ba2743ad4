#include "game/items/ItemBackpack.h"

namespace game {

VANTOR_COMPONENT(ItemBackpack, ItemData);

}  // namespace game
