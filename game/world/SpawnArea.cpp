/*
 * Draws random points around a marker and drops points to the ground. SpawnAreaPoint takes its
 * whole-number offset from SpawnAreaOffset, and DropToGround relies on the ray cast by
 * GroundBelow.
 */
#include "game/world/SpawnArea.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsSystem.h"

namespace game {

namespace {
// Half a size, toward zero; a wild size stays a whole number an int holds.
int HalfOf(float size) {
  // NaN would pass through the clamp below, and casting it to int is undefined.
  if (!std::isfinite(size)) return 0;
  // A size of 5 gives 2.5, cut to 2, so the offset runs from -2 to 1.
  return int(std::clamp(size * 0.5f, -1.0e6f, 1.0e6f));
}
}  // namespace

engine::Vec3 SpawnAreaOffset(engine::Vec3 scale) {
  int halfX = HalfOf(scale.x);
  int halfZ = HalfOf(scale.z);
  return engine::Vec3(float(engine::Random::Range(-halfX, halfX)), 0, float(engine::Random::Range(-halfZ, halfZ)));
}

// The object's rotation is not applied: the area stays lined up with the world axes however the
// marker is turned.
engine::Vec3 SpawnAreaPoint(const engine::Transform& area) {
  return area.position() + SpawnAreaOffset(area.localScale());
}

std::optional<engine::Vec3> GroundBelow(engine::Vec3 point) {
  engine::RaycastHit hit;
  if (engine::Raycast(point, engine::Vec3(0, -1, 0), 1000, hit)) return hit.point;
  return std::nullopt;
}

engine::Vec3 DropToGround(engine::Vec3 point, engine::Vec3 offset) {
  std::optional<engine::Vec3> ground = GroundBelow(point);
  return ground ? *ground + offset : point;
}

}  // namespace game
