/*
 * Drives two shared tooltips from the pointer events of one slot. Entering marks the details
 * tooltip as hovered, and from then on OnUpdate places it at the mouse in each frame until the
 * hover flag drops or the pointer locks. A click goes through Select, which opens the actions
 * tooltip and hides the details.
 */
#include "game/ui/inventory/TooltipTrigger.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/input/Input.h"
#include "game/control/MouseLock.h"
#include "game/ui/inventory/GUIItemCollector.h"
#include "game/ui/inventory/TooltipDetails.h"
#include "game/ui/inventory/TooltipUsing.h"

namespace game {

namespace {
constexpr glm::vec2 kBelowPointer{0, 18};
}

void TooltipTrigger::TakeSlotRecord() {
  // Without a GUIItemCollector on the object, Item keeps the value it had.
  if (auto* slot = gameObject().GetComponent<GUIItemCollector>()) Item = slot->Item;
}

void TooltipTrigger::OnPointerEnter(const engine::ui::PointerEventData&) {
  TakeSlotRecord();
  if (TooltipDetails* details = TooltipDetails::Instance()) {
    details->hover = true;
    hovering_ = true;
  }
}

void TooltipTrigger::OnPointerExit(const engine::ui::PointerEventData&) {
  // Only the flag is cleared here; the next OnUpdate does the hiding and resets hovering_.
  if (TooltipDetails* details = TooltipDetails::Instance()) details->hover = false;
}

void TooltipTrigger::OnUpdate() {
  if (!hovering_) return;
  TooltipDetails* details = TooltipDetails::Instance();
  if (details && details->hover && !MouseLock::MouseLocked()) {
    details->ShowTooltip(Item, engine::Input::mousePosition() + kBelowPointer);
    return;
  }
  if (details) details->HideTooltip();
  hovering_ = false;
}

void TooltipTrigger::OnPointerClick(const engine::ui::PointerEventData& e) {
  pointer_ = e.position + kBelowPointer;
  Select(pointer_);
}

void TooltipTrigger::Select(glm::vec2 pos) {
  TakeSlotRecord();
  // An empty slot opens no actions, yet the details are put away all the same.
  if (Item)
    if (TooltipUsing* actions = TooltipUsing::Instance()) actions->ShowTooltip(Item, pos, Type);
  if (TooltipDetails* details = TooltipDetails::Instance()) details->HideTooltip();
}

void TooltipTrigger::Describe(engine::ClassBuilder<TooltipTrigger>& c) { c.Field("Type", &TooltipTrigger::Type); }

VANTOR_COMPONENT(TooltipTrigger, engine::Component);

}  // namespace game
