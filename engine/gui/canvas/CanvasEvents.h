#pragma once
// Pointer events of the retained canvas. A component answers an event by deriving the handler
// interface beside engine::Component:
//
//   class InventorySlot : public engine::Component, public engine::ui::DropHandler {
//     void OnDrop(const engine::PointerEventData& e) override { ... e.pointerDrag ... }
//   };
//
// The pointer hits the topmost raycast target under it (last in draw order) whose canvas groups
// all block raycasts. An event goes to the nearest object, from the hit object up through its
// parents, that has a handler for it; a hit inside a non-interactable group receives nothing
// (and hides what lies below it). Enter and exit go to every object between the old and the new
// hovered object and their common parent, leaf first, exits before enters.
//
// One press, in the order the events arrive:
//   PointerDown (press object) ... BeginDrag once the pointer moved kDragThreshold pixels,
//   then Drag while it moves; on release PointerUp, then PointerClick when released over the
//   press object without a drag, or Drop on the object under the pointer after a drag, then
//   EndDrag.
#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine::ui {

struct PointerEventData {
  glm::vec2 position{0};       // pixels, top-left origin
  glm::vec2 delta{0};          // movement since the last frame
  glm::vec2 pressPosition{0};  // where the current press began
  int button = 0;              // 0 left (or a touch), 1 right, 2 middle
  Ref<GameObject> pointerEnter;  // the hovered object (the hit raycast target)
  Ref<GameObject> pointerPress;  // the object that took the press (down/up/click)
  Ref<GameObject> pointerDrag;   // the object being dragged, while a drag runs
  bool dragging = false;
  float scrollDelta = 0;  // wheel turns this frame, positive away from the player (up)
};

// The canvas follows the primary pointer: the left mouse button or the first finger (button 0).
// Pixels the pointer moves with a button held before a drag begins.
inline constexpr float kDragThreshold = 5.f;

class PointerEnterHandler {
 public:
  virtual ~PointerEnterHandler() = default;
  virtual void OnPointerEnter(const PointerEventData& eventData) = 0;
};
class PointerExitHandler {
 public:
  virtual ~PointerExitHandler() = default;
  virtual void OnPointerExit(const PointerEventData& eventData) = 0;
};
class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& eventData) = 0;
};
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& eventData) = 0;
};
class BeginDragHandler {
 public:
  virtual ~BeginDragHandler() = default;
  virtual void OnBeginDrag(const PointerEventData& eventData) = 0;
};
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnDrag(const PointerEventData& eventData) = 0;
};
class EndDragHandler {
 public:
  virtual ~EndDragHandler() = default;
  virtual void OnEndDrag(const PointerEventData& eventData) = 0;
};
class DropHandler {
 public:
  virtual ~DropHandler() = default;
  virtual void OnDrop(const PointerEventData& eventData) = 0;
};
// The wheel turned over the object (nearest handler from the hovered object up).
class ScrollHandler {
 public:
  virtual ~ScrollHandler() = default;
  virtual void OnScroll(const PointerEventData& eventData) = 0;
};

}  // namespace engine::ui
