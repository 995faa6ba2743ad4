#pragma once
// The area of a spawn marker or a spawner is its own scale: a point is drawn in whole units
// around its position and dropped onto the ground below.
#include <optional>

#include "engine/core/Math.h"

namespace engine {
class Transform;
}

namespace game {

// (x, 0, z): x a whole number in [-trunc(scale.x / 2), trunc(scale.x / 2)), z likewise from
// scale.z; 0 on an axis whose bounds are both 0 (a size under 2, a size of 0). A size that is not
// a finite number counts as 0.
engine::Vec3 SpawnAreaOffset(engine::Vec3 scale);
// The object's position plus an offset drawn from its own scale.
engine::Vec3 SpawnAreaPoint(const engine::Transform& area);
// The first solid hit straight down from the point within 1000 units; nothing without one.
std::optional<engine::Vec3> GroundBelow(engine::Vec3 point);
// That ground plus `offset`; the point itself, without the offset, when nothing is below it.
engine::Vec3 DropToGround(engine::Vec3 point, engine::Vec3 offset);

}  // namespace game
