#pragma once
// Hierarchy helpers the canvas screens use: sibling order is draw order.
#include "engine/core/GameObject.h"

namespace engine::ui {

class Canvas;

// Draws the object above (last) or below (first) its siblings.
void SetAsLastSibling(GameObject& object);
void SetAsFirstSibling(GameObject& object);
// Destroys every child of the object (the object itself stays): they are deactivated at once,
// so a list rebuilt in the same frame shows only its new rows, and freed at the end of the frame.
void DestroyChildren(GameObject& object);
// The root canvas above (or on) the object; null when it is on none.
Canvas* RootCanvasOf(const GameObject& object);

}  // namespace engine::ui
