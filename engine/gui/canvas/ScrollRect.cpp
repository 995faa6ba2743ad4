#include "engine/gui/canvas/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace engine::ui {

void ScrollRect::Describe(ClassBuilder<ScrollRect>& c) {
  c.Field("content", &ScrollRect::content);
  c.Field("horizontal", &ScrollRect::horizontal);
  c.Field("vertical", &ScrollRect::vertical);
  c.Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
}
VANTOR_COMPONENT(ScrollRect, engine::Component);

namespace {

// How far the content may move along one axis, in pixels: from `low` to `high`.
void Limits(float viewMin, float viewSize, float contentMin, float contentSize, float& low, float& high) {
  // Content larger than the view: its edges stay outside the view's; smaller: it stays at the start.
  float slack = std::max(0.f, contentSize - viewSize);
  float startOffset = viewMin - contentMin;  // the move that puts the content's start on the view's
  low = startOffset - slack;
  high = startOffset;
}

}  // namespace

void ScrollRect::ScrollBy(Vec2 units) {
  RectTransform* c = content.get();
  RectTransform* view = gameObject().GetComponent<RectTransform>();
  if (!c || !view) return;
  if (!horizontal) units.x = 0;
  if (!vertical) units.y = 0;
  if (!std::isfinite(units.x) || !std::isfinite(units.y)) return;
  Rect v = view->screenRect();
  Rect r = c->screenRect();
  Vec2 pixelsPerUnit = c->gameObject().parent() ? CanvasFrameOf(*c->gameObject().parent()).scale : Vec2(1);
  if (pixelsPerUnit.x == 0 || pixelsPerUnit.y == 0) return;
  Vec2 move = units * pixelsPerUnit;
  for (int axis = 0; axis < 2; ++axis) {
    bool allowed = axis == 0 ? horizontal : vertical;
    float low, high;
    if (axis == 0) Limits(v.x, v.width, r.x, r.width, low, high);
    else Limits(v.y, v.height, r.y, r.height, low, high);
    // An axis that does not scroll stays where it is, even out of its limits.
    move[axis] = allowed ? std::clamp(move[axis], low, high) : 0.f;
  }
  c->anchoredPosition += move / pixelsPerUnit;
}

float ScrollRect::verticalNormalizedPosition() const {
  RectTransform* c = content.get();
  RectTransform* view = gameObject().GetComponent<RectTransform>();
  if (!c || !view) return 0;
  Rect v = view->screenRect(), r = c->screenRect();
  float slack = r.height - v.height;
  return slack > 0 ? std::clamp((v.y - r.y) / slack, 0.f, 1.f) : 0.f;
}

void ScrollRect::OnDrag(const PointerEventData& e) {
  RectTransform* c = content.get();
  if (!c || e.button != 0) return;
  Vec2 pixelsPerUnit = c->gameObject().parent() ? CanvasFrameOf(*c->gameObject().parent()).scale : Vec2(1);
  if (pixelsPerUnit.x == 0 || pixelsPerUnit.y == 0) return;
  ScrollBy(e.delta / pixelsPerUnit);
}

void ScrollRect::OnScroll(const PointerEventData& e) {
  // The wheel turned up shows what is above: the content moves down.
  if (vertical) ScrollBy({0, e.scrollDelta * scrollSensitivity});
  else ScrollBy({e.scrollDelta * scrollSensitivity, 0});
}

}  // namespace engine::ui
