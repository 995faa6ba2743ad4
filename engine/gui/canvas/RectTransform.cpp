/*
 * Turns anchors, pivots, sizes and scales into rectangles on the screen. CanvasFrameOf() climbs to
 * the root canvas or the topmost object, then ChildCanvasFrame() builds one frame per level on the
 * way back. Place() does the layout in unscaled units, and the frame's offset and scale carry the
 * result to pixels. No result is stored here, so a changed field counts from the next query, and
 * each query walks the parents again.
 */
#include "engine/gui/canvas/RectTransform.h"

#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/gui/canvas/Canvas.h"

namespace engine::ui {

Rect CanvasFrame::Screen() const {
  Vec2 a = ToScreen({local.x, local.y});
  Vec2 b = ToScreen({local.x + local.width, local.y + local.height});
  // A negative scale mirrors the element; the rectangle on screen is the same area.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Vec2 CanvasFrame::FromScreen(Vec2 pixel) const {
  // A zero scale squashes the axis to one point and has no inverse; dividing by 1 keeps the result
  // finite.
  Vec2 s = scale;
  if (s.x == 0) s.x = 1;
  if (s.y == 0) s.y = 1;
  return (pixel - offset) / s;
}

void RectTransform::Describe(ClassBuilder<RectTransform>& c) {
  c.Field("anchorMin", &RectTransform::anchorMin);
  c.Field("anchorMax", &RectTransform::anchorMax);
  c.Field("pivot", &RectTransform::pivot);
  c.Field("anchoredPosition", &RectTransform::anchoredPosition);
  c.Field("sizeDelta", &RectTransform::sizeDelta);
}
VANTOR_COMPONENT(RectTransform, engine::Component);

namespace {

struct Placement {
  Rect local;  // in the parent's units
  Vec2 pivotPoint{0};
};

// Example: in a parent of 200 × 200 at (100, 100), anchors (0, 0) to (1, 0), pivot (0.5, 0),
// position (0, 10) and sizeDelta (-20, 30) give the size (180, 30), the pivot point (200, 110) and
// the top-left corner (110, 110).
Placement Place(const Rect& parent, const RectTransform& rt) {
  Vec2 origin{parent.x, parent.y}, size{parent.width, parent.height};
  Vec2 cornerMin = origin + rt.anchorMin * size;
  Vec2 cornerMax = origin + rt.anchorMax * size;
  Vec2 mySize = (cornerMax - cornerMin) + rt.sizeDelta;
  Vec2 pivotPoint = cornerMin + (cornerMax - cornerMin) * rt.pivot + rt.anchoredPosition;
  Vec2 topLeft = pivotPoint - mySize * rt.pivot;
  return {{topLeft.x, topLeft.y, mySize.x, mySize.y}, pivotPoint};
}

bool IsRootCanvas(const GameObject& object) {
  Canvas* canvas = object.GetComponent<Canvas>();
  // A canvas below another canvas is no root and is laid out like any other element.
  return canvas && (!object.parent() || !object.parent()->GetComponentInParent<Canvas>());
}

}  // namespace

CanvasFrame ChildCanvasFrame(const CanvasFrame& parent, const RectTransform* rt) {
  if (!rt) return parent;
  Placement p = Place(parent.local, *rt);
  Vec2 s = rt->localScale();
  CanvasFrame frame;
  frame.local = p.local;
  // Chosen so that the pivot keeps its place on the screen while the rest scales around it. With a
  // pivot at (400, 300), a scale of 2 and an unscaled parent, the offset is (-400, -300), and a
  // left edge at 300 lands on 2 × 300 - 400 = 200.
  frame.offset = parent.offset + parent.scale * p.pivotPoint * (Vec2(1) - s);
  frame.scale = parent.scale * s;
  return frame;
}

CanvasFrame CanvasFrameOf(const GameObject& object) {
  if (IsRootCanvas(object)) return object.GetComponent<Canvas>()->RootFrame();
  if (!object.parent()) return Canvas::ScreenFrame(1);
  return ChildCanvasFrame(CanvasFrameOf(*object.parent()), object.GetComponent<RectTransform>());
}

namespace {
Rect ParentLocal(const GameObject& object) {
  return object.parent() ? CanvasFrameOf(*object.parent()).local : Canvas::ScreenFrame(1).local;
}
}  // namespace

Rect RectTransform::rect() const {
  if (IsRootCanvas(gameObject())) {
    Rect r = CanvasFrameOf(gameObject()).local;
    return {-r.width * pivot.x, -r.height * pivot.y, r.width, r.height};
  }
  Placement p = Place(ParentLocal(gameObject()), *this);
  // The object's own scale does not enter here; screenRect() is the one that includes it.
  return {p.local.x - p.pivotPoint.x, p.local.y - p.pivotPoint.y, p.local.width, p.local.height};
}

Rect RectTransform::screenRect() const { return CanvasFrameOf(gameObject()).Screen(); }

Vec2 RectTransform::screenScale() const { return CanvasFrameOf(gameObject()).scale; }

Vec2 RectTransform::localScale() const {
  Vec3 s = transform().localScale();
  return {s.x, s.y};
}

void RectTransform::SetLocalScale(Vec2 scale) {
  Vec3 s = transform().localScale();
  // The depth scale is kept, since the canvas uses x and y alone.
  transform().SetLocalScale({scale.x, scale.y, s.z});
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  Rect parent = ParentLocal(gameObject());
  int i = axis == Axis::Horizontal ? 0 : 1;
  float parentSize = i == 0 ? parent.width : parent.height;
  // Solves the size formula of Place() for sizeDelta. With equal anchors the parent's part is zero
  // and sizeDelta is the size itself.
  sizeDelta[i] = size - (anchorMax[i] - anchorMin[i]) * parentSize;
}

void RectTransform::SetScreenPosition(Vec2 pixel) {
  if (IsRootCanvas(gameObject())) return;  // the screen places a root canvas
  Rect parent = ParentLocal(gameObject());
  CanvasFrame parentFrame = gameObject().parent() ? CanvasFrameOf(*gameObject().parent()) : Canvas::ScreenFrame(1);
  // Goes through the parent's frame because anchoredPosition is in the parent's units; the
  // element's own scale leaves its pivot where it is.
  Vec2 target = parentFrame.FromScreen(pixel);
  Vec2 origin{parent.x, parent.y}, size{parent.width, parent.height};
  Vec2 cornerMin = origin + anchorMin * size;
  Vec2 cornerMax = origin + anchorMax * size;
  anchoredPosition = target - (cornerMin + (cornerMax - cornerMin) * pivot);
}

Vec2 RectTransform::ScreenToLocalPoint(Vec2 pixel) const {
  CanvasFrame frame = CanvasFrameOf(gameObject());
  Vec2 unit = frame.FromScreen(pixel);
  Vec2 pivotPoint{frame.local.x + frame.local.width * pivot.x, frame.local.y + frame.local.height * pivot.y};
  return unit - pivotPoint;
}

}  // namespace engine::ui
