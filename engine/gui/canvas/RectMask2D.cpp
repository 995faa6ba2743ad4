/*
 * Registers the mask as a component; it has no fields of its own.
 */
#include "engine/gui/canvas/RectMask2D.h"

#include "engine/content/ComponentRegistry.h"

namespace engine::ui {
VANTOR_COMPONENT(RectMask2D, engine::Component);
}  // namespace engine::ui
