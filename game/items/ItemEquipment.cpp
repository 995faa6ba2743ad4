#include "game/items/ItemEquipment.h"

#include "engine/content/ComponentRegistry.h"

namespace game {

void ItemEquipment::Describe(engine::ClassBuilder<ItemEquipment>& c) { c.Field("itemType", &ItemEquipment::itemType); }

VANTOR_COMPONENT(ItemEquipment, engine::Component);

}  // namespace game
