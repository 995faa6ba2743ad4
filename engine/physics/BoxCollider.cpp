/*
 * Builds a Bullet box from a scaled size, handing the scaled centre back through `offset`; Bullet
 * takes half extents, kept non-negative under mirroring: size 2 at scale -3 gives 3.
 */
#include "engine/physics/BoxCollider.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/physics/BulletMath.h"

namespace engine {

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(Vec3 scale, Vec3& offset) const {
  offset = center * scale;
  Vec3 half = glm::abs(size * scale) * 0.5f;
  return std::make_unique<btBoxShape>(physics::ToBullet(half));
}

void BoxCollider::Describe(ClassBuilder<BoxCollider>& c) {
  c.Field("center", &BoxCollider::center);
  c.Field("size", &BoxCollider::size);
}

VANTOR_COMPONENT(BoxCollider, engine::Collider);

}  // namespace engine
