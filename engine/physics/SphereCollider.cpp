/*
 * Builds a Bullet sphere from the radius and the object's scale, and gives the scaled offset of
 * its centre.
 */
#include "engine/physics/SphereCollider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/content/ComponentRegistry.h"

namespace engine {

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(Vec3 scale, Vec3& offset) const {
  offset = center * scale;
  Vec3 s = glm::abs(scale);
  // Signs are dropped: a radius of 0.5 under scale (1, -3, 2) becomes 1.5.
  return std::make_unique<btSphereShape>(std::abs(radius) * std::max({s.x, s.y, s.z}));
}

void SphereCollider::Describe(ClassBuilder<SphereCollider>& c) {
  c.Field("center", &SphereCollider::center);
  c.Field("radius", &SphereCollider::radius);
}

VANTOR_COMPONENT(SphereCollider, engine::Collider);

}  // namespace engine
