/*
 * Keeps a slot's icon and count in step with its record by polling: the physics step runs Refresh,
 * which reads the record again and needs no change notice.
 */
#include "game/ui/inventory/GUIItemCollector.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/gui/canvas/Image.h"
#include "engine/gui/canvas/Text.h"
#include "game/items/CharacterInventory.h"

namespace game {

void ShowIcon(engine::ui::Image* icon, const std::string& sprite) {
  if (icon && icon->sprite != sprite) icon->SetSprite(sprite);
}

void GUIItemCollector::Refresh() {
  if (UpdateEnabled == bool(Num)) return;
  if (Item) {
    if (Num) {
      if (Icon) Icon->SetEnabled(true);
      Num->SetEnabled(true);
      Num->text = std::to_string(Item->Num);
      if (Item->Item) ShowIcon(Icon.get(), Item->Item->ImageSprite);
    }
    // A record with units stops here; no record, or one with zero units, falls through and hides
    // both widgets. Without a count text this is all Refresh does, so the icon's picture stays as
    // it was.
    if (Item->Num > 0) return;
  }
  if (Icon) Icon->SetEnabled(false);
  if (Num) Num->SetEnabled(false);
}

void GUIItemCollector::Describe(engine::ClassBuilder<GUIItemCollector>& c) {
  c.Field("Icon", &GUIItemCollector::Icon);
  c.Field("Num", &GUIItemCollector::Num);
  c.Field("UpdateEnabled", &GUIItemCollector::UpdateEnabled);
  c.Field("Type", &GUIItemCollector::Type);
}

VANTOR_COMPONENT(GUIItemCollector, engine::Component);

}  // namespace game
