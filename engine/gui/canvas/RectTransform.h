#pragma once
// RectTransform: the rectangle of a canvas element, laid out from its parent's rectangle.
//
// Screen space is pixels with the origin at the top-left and y growing DOWN, and the canvas
// uses the same orientation throughout: anchor and pivot (0, 0) are a rectangle's top-left
// corner, (1, 1) its bottom-right, and a positive anchoredPosition.y moves an element down.
//
// Layout, in the parent's units:
//   the anchor corners are anchorMin and anchorMax of the parent's rectangle;
//   size = (anchorMax corner - anchorMin corner) + sizeDelta  (so stretched anchors grow with
//          the parent and sizeDelta is the margin; equal anchors make sizeDelta the size);
//   the pivot sits at the anchor reference point (anchors lerped by the pivot) + anchoredPosition,
//   and the rectangle is placed around it.
// The object's own Transform scale (x, y; the "scale" of a scene file) scales the element and
// everything below it about the pivot. A root Canvas gives the screen rectangle (see Canvas).
// An object without a RectTransform below a canvas takes its parent's rectangle.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/gui/Painter.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace engine::ui {

class RectTransform;

// How one element maps to the screen: its rectangle in its own units, and the affine map
// pixel = offset + scale * unit point that its parents' canvas scaling and scales make.
struct CanvasFrame {
  Rect local;
  Vec2 offset{0};
  Vec2 scale{1};
  Rect Screen() const;
  Vec2 ToScreen(Vec2 unitPoint) const { return offset + scale * unitPoint; }
  Vec2 FromScreen(Vec2 pixel) const;
};

class RectTransform : public Component {
 public:
  static void Describe(ClassBuilder<RectTransform>& c);

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  enum class Axis { Horizontal, Vertical };

  // The element's rectangle in its parent's units, relative to the pivot ((x, y) is the
  // top-left corner's offset from the pivot), from the parent's current rectangle.
  Rect rect() const;
  // The element's rectangle on the screen in pixels, as it lays out now.
  Rect screenRect() const;
  // Pixels per unit of this element (its canvas scale times the scales above and its own).
  Vec2 screenScale() const;

  Vec2 localScale() const;
  void SetLocalScale(Vec2 scale);
  // Gives the element this size along an axis, keeping its anchors (sizeDelta absorbs it).
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Moves the element so that its pivot lands on a screen point.
  void SetScreenPosition(Vec2 pixel);
  // A screen point in this element's units relative to its pivot (what rect() is measured in).
  Vec2 ScreenToLocalPoint(Vec2 pixel) const;
};

// The frame an object lays out in now: walks up to its root canvas (or the screen).
CanvasFrame CanvasFrameOf(const GameObject& object);
// A child's frame inside its parent's; `rt` null passes the parent's through.
CanvasFrame ChildCanvasFrame(const CanvasFrame& parent, const RectTransform* rt);

}  // namespace engine::ui
