#pragma once
// What the tours write about the screen: rectangles in tour.json as [x, y, width, height] in
// pixels from the top-left corner, and where a canvas object stands.
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/gui/canvas/RectTransform.h"

namespace apps {

inline nlohmann::json RectJson(const engine::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The object's rectangle on the screen; an empty one when it has no RectTransform.
inline engine::Rect ScreenRect(const engine::GameObject& o) {
  const auto* rect = o.GetComponent<engine::ui::RectTransform>();
  return rect ? rect->screenRect() : engine::Rect{};
}

}  // namespace apps
