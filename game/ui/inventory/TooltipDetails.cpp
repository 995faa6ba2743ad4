/*
 * Fills in the name and description of a record's item, then lets the base class place and show
 * the tooltip. It overrides only the hover form of ShowTooltip.
 */
#include "game/ui/inventory/TooltipDetails.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/gui/canvas/Text.h"
#include "game/control/MouseLock.h"
#include "game/items/ItemData.h"
#include "game/ui/inventory/TooltipUsing.h"
#include "game/ui/inventory/TooltipsManager.h"

namespace game {

TooltipDetails* TooltipDetails::Instance() { return TooltipsManager::First<TooltipDetails>(); }

void TooltipDetails::ShowTooltip(const ItemCollectorPtr& itemCol, glm::vec2 pos) {
  // Comes first because the lines below read through Item; a refused call leaves the old texts
  // alone.
  if (!itemCol || !itemCol->Item || MouseLock::MouseLocked()) return;
  if (Header) {
    Header->richText = false;
    Header->text = itemCol->Item->ItemName;
  }
  if (Content) {
    Content->richText = false;
    Content->text = itemCol->Item->Description;
  }
  // The actions tooltip, once open, takes over from the hover.
  if (TooltipUsing* actions = TooltipUsing::Instance(); actions && actions->shown()) hover = false;
  // Called last, so the tooltip appears with its texts already set.
  TooltipInstance::ShowTooltip(itemCol, pos);
}

void TooltipDetails::Describe(engine::ClassBuilder<TooltipDetails>& c) {
  c.Field("Header", &TooltipDetails::Header);
  c.Field("Content", &TooltipDetails::Content);
}

VANTOR_COMPONENT(TooltipDetails, TooltipInstance);

}  // namespace game
