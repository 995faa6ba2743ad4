/*
 * Registers the component and describes its kind, preference and rotation offset by name;
 * ItemIndex is not among them.
 */
#include "game/items/ItemSticker.h"

#include "engine/content/ComponentRegistry.h"

namespace game {

void ItemSticker::Describe(engine::ClassBuilder<ItemSticker>& c) {
  c.Field("equipType", &ItemSticker::equipType);
  c.Field("Primary", &ItemSticker::Primary);
  c.Field("RotationOffset", &ItemSticker::RotationOffset);
}
VANTOR_COMPONENT(ItemSticker, engine::Component);

}  // namespace game
