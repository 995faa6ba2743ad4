#pragma once
// DragIcon: what the slot and the shortcut button drags share: the picture that follows the
// pointer. It is made under the canvas above the dragged object, as its last child (drawn on top),
// the dragged picture's size, colour and sprite, inside a canvas group that lets the pointer through
// to the drop target underneath; the drag's end removes it.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/gui/canvas/CanvasEvents.h"

namespace engine::ui {
class Image;
}

namespace game {

class DragIcon : public engine::Component,
                 public engine::ui::BeginDragHandler,
                 public engine::ui::DragHandler,
                 public engine::ui::EndDragHandler {
 public:
  bool dragOnSurfaces = true;  // authored; the canvas is one flat surface, so both follow the pointer

  void OnBeginDrag(const engine::ui::PointerEventData& e) override;
  void OnDrag(const engine::ui::PointerEventData& e) override;
  void OnEndDrag(const engine::ui::PointerEventData& e) override;
  void OnDestroy() override;
  static void Describe(engine::ClassBuilder<DragIcon>& c);

  // The picture in flight, or nullptr.
  engine::GameObject* icon() const { return icon_.get(); }

 protected:
  // The picture the drag shows.
  virtual engine::ui::Image* Picture() const = 0;

 private:
  engine::Ref<engine::GameObject> icon_;
};

}  // namespace game
