/*
 * Copies the item's picture and name into the widgets on every update, so assigning another Item
 * needs no further call. ShowItem is a free function, usable on widgets outside this component.
 */
#include "game/ui/inventory/GUIItemData.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/gui/canvas/Image.h"
#include "engine/gui/canvas/Text.h"
#include "game/items/ItemData.h"
#include "game/ui/inventory/GUIItemCollector.h"

namespace game {

void GUIItemData::OnCreate() {
  if (Icon) Icon->SetEnabled(false);
  if (Name) Name->SetEnabled(false);
  if (Num) Num->SetEnabled(false);
}

void ShowItem(engine::ui::Image* icon, engine::ui::Text* name, const ItemData& item) {
  if (icon) {
    ShowIcon(icon, item.ImageSprite);
    icon->SetEnabled(true);
  }
  if (name) {
    // Names are shown literally, so markup characters in one are not interpreted.
    name->richText = false;
    name->text = item.ItemName;
    name->SetEnabled(true);
  }
}

void GUIItemData::OnUpdate() {
  if (!Item) return;
  ShowItem(Icon.get(), Name.get(), *Item);
  // Only made visible here; a derived class such as GUIItemDataNeed writes the text.
  if (Num) Num->SetEnabled(true);
}

void GUIItemData::Describe(engine::ClassBuilder<GUIItemData>& c) {
  c.Field("Icon", &GUIItemData::Icon);
  c.Field("Name", &GUIItemData::Name);
  c.Field("Num", &GUIItemData::Num);
}

VANTOR_COMPONENT(GUIItemData, engine::Component);

}  // namespace game
