/*
 * Ends the drag picture independently of the drag handlers, so an interrupted drag does not leave
 * it on screen.
 */
#include "game/ui/inventory/DragIconHanddle.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "game/control/MouseLock.h"

namespace game {

void DragIconHanddle::OnLateUpdate() {
  if (MouseLock::MouseLocked() || !Owner) world().Destroy(&gameObject());
}

VANTOR_COMPONENT(DragIconHanddle, engine::Component);

}  // namespace game
