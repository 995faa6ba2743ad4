#pragma once
// ScrollRect: a view onto a content rectangle larger than itself (a list of rows, a grid of
// slots). The wheel over it, or dragging it, moves the content along the allowed axes, kept
// so that the content covers the view (or sits at its top-left when smaller). Put a
// RectMask2D on the same object to clip the rows outside the view. A row that handles drags
// itself (an inventory slot) takes the drag instead.
#include "engine/gui/canvas/CanvasEvents.h"
#include "engine/gui/canvas/RectTransform.h"

namespace engine::ui {

class ScrollRect : public Component, public DragHandler, public ScrollHandler {
 public:
  static void Describe(ClassBuilder<ScrollRect>& c);

  Ref<RectTransform> content;
  bool horizontal = false;
  bool vertical = true;
  float scrollSensitivity = 20;  // canvas units per wheel turn

  // Moves the content by `units` (x right, y down) and keeps it inside the limits.
  void ScrollBy(Vec2 units);
  // 0 at the top (left), 1 at the bottom (right).
  float verticalNormalizedPosition() const;

  void OnDrag(const PointerEventData& e) override;
  void OnScroll(const PointerEventData& e) override;
};

}  // namespace engine::ui
