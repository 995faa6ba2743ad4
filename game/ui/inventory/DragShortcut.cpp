/*
 * Takes the drag picture from the first direct child named "Icon"; if that child has no Image,
 * later children are not tried.
 */
#include "game/ui/inventory/DragShortcut.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/gui/canvas/Image.h"

namespace game {

engine::ui::Image* DragShortcut::Picture() const {
  for (engine::GameObject* child : gameObject().children())
    if (child->name() == "Icon") return child->GetComponent<engine::ui::Image>();
  return nullptr;
}

VANTOR_COMPONENT(DragShortcut, DragIcon);

}  // namespace game
