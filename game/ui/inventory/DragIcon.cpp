/*
 * Carries the picture of a drag from its start to its end. OnBeginDrag builds the object and keeps
 * it in icon_, OnDrag moves it, and OnEndDrag or OnDestroy removes it; derived classes supply the
 * image through Picture(). DragIconHanddle can destroy the picture in mid-drag, so the later
 * handlers test icon_ before they use it.
 */
#include "game/ui/inventory/DragIcon.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/gui/canvas/Canvas.h"
#include "engine/gui/canvas/CanvasGroup.h"
#include "engine/gui/canvas/Image.h"
#include "engine/gui/canvas/RectTransform.h"
#include "game/ui/inventory/DragIconHanddle.h"

namespace game {

void DragIcon::OnBeginDrag(const engine::ui::PointerEventData& e) {
  auto* canvas = gameObject().GetComponentInParent<engine::ui::Canvas>();
  if (!canvas) return;
  // icon_ is overwritten below, so a picture left from a drag that never ended has to go now or
  // nothing here could remove it.
  if (icon_) world().Destroy(icon_.get());
  engine::GameObject* icon = world().CreateObject("icon");
  icon->SetParent(&canvas->gameObject(), false);
  icon->AddComponent<DragIconHanddle>()->Owner = &gameObject();
  auto* rect = icon->AddComponent<engine::ui::RectTransform>();
  rect->anchorMin = rect->anchorMax = {0, 0};
  if (auto* own = gameObject().GetComponent<engine::ui::RectTransform>()) {
    engine::Rect r = own->rect();
    rect->sizeDelta = {r.width, r.height};
  }
  auto* image = icon->AddComponent<engine::ui::Image>();
  // A picture that caught the pointer would itself become the object under it, hiding the slot
  // meant to receive the drop.
  image->raycastTarget = false;
  if (engine::ui::Image* picture = Picture()) {
    image->color = picture->color;
    image->SetSprite(picture->spriteTexture());
  }
  icon->AddComponent<engine::ui::CanvasGroup>()->blocksRaycasts = false;
  rect->SetScreenPosition(e.position);
  icon_ = icon;
}

void DragIcon::OnDrag(const engine::ui::PointerEventData& e) {
  if (!icon_) return;
  if (auto* rect = icon_->GetComponent<engine::ui::RectTransform>()) rect->SetScreenPosition(e.position);
}

void DragIcon::OnEndDrag(const engine::ui::PointerEventData&) {
  if (icon_) world().Destroy(icon_.get());
  icon_ = nullptr;
}

// Covers a dragged object that is destroyed before its drag ends.
void DragIcon::OnDestroy() {
  if (icon_) world().Destroy(icon_.get());
}

void DragIcon::Describe(engine::ClassBuilder<DragIcon>& c) { c.Field("dragOnSurfaces", &DragIcon::dragOnSurfaces); }

VANTOR_COMPONENT(DragIcon, engine::Component);

}  // namespace game
