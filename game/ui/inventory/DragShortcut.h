#pragma once
// DragShortcut: drags a shortcut-bar button; the drag shows the picture of its child "Icon".
#include "game/ui/inventory/DragIcon.h"

namespace game {

class DragShortcut : public DragIcon {
 public:
  static void Describe(engine::ClassBuilder<DragShortcut>&) {}

 protected:
  engine::ui::Image* Picture() const override;
};

}  // namespace game
