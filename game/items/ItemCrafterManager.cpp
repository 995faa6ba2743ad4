#include "game/items/ItemCrafterManager.h"

#include "engine/content/ComponentRegistry.h"

namespace game {

VANTOR_COMPONENT(ItemCrafterManager, engine::Component);

}  // namespace game
