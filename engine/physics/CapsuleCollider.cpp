/*
 * Builds a Bullet capsule along a chosen axis from scaled dimensions, handing the scaled centre
 * back through `offset`; an out-of-range direction falls back to Y.
 */
#include "engine/physics/CapsuleCollider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/content/ComponentRegistry.h"

namespace engine {

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(Vec3 scale, Vec3& offset) const {
  offset = center * scale;
  Vec3 s = glm::abs(scale);
  int axis = direction >= 0 && direction <= 2 ? direction : 1;
  float along = s[axis];
  float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
  float r = std::abs(radius) * across;
  // Bullet's height leaves out the round caps, so both radii come off: radius 0.5 and height 2 at
  // scale 1 leave a cylinder of 1. A height below the diameter gives 0, a sphere.
  float cylinder = std::max(0.f, std::abs(height) * along - 2 * r);
  if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
  if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
  return std::make_unique<btCapsuleShape>(r, cylinder);
}

void CapsuleCollider::Describe(ClassBuilder<CapsuleCollider>& c) {
  c.Field("center", &CapsuleCollider::center);
  c.Field("radius", &CapsuleCollider::radius);
  c.Field("height", &CapsuleCollider::height);
  c.Field("direction", &CapsuleCollider::direction);
}

VANTOR_COMPONENT(CapsuleCollider, engine::Collider);

}  // namespace engine
