#include "engine/gui/canvas/CanvasUtil.h"

#include <limits>
#include <vector>

#include "engine/core/World.h"
#include "engine/gui/canvas/Canvas.h"

namespace engine::ui {

void SetAsLastSibling(GameObject& object) { object.SetSiblingIndex(std::numeric_limits<int>::max()); }

void SetAsFirstSibling(GameObject& object) { object.SetSiblingIndex(0); }

void DestroyChildren(GameObject& object) {
  for (GameObject* child : std::vector<GameObject*>(object.children())) {
    // Gone from this frame's drawing and lookups already; freed at the end of the frame.
    child->SetActive(false);
    object.world().Destroy(child);
  }
}

Canvas* RootCanvasOf(const GameObject& object) {
  Canvas* found = nullptr;
  for (const GameObject* o = &object; o; o = o->parent())
    if (Canvas* c = o->GetComponent<Canvas>()) found = c;
  return found;
}

}  // namespace engine::ui
