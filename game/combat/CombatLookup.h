#pragma once
// Finding sibling components by their registered class name, for the parts of a character that
// live in other folders (controls, seats, renderers): enabling them needs no knowledge of them.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game::combat {

// The component is of the registered class `className` or of a class derived from it.
bool IsOfClass(const engine::Component& component, std::string_view className);
// The object's own components of that class.
std::vector<engine::Component*> ComponentsOfClass(const engine::GameObject& object, std::string_view className);

}  // namespace game::combat
