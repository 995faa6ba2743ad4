#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A sphere; a non-uniform scale takes its largest axis.
class SphereCollider : public Collider {
 public:
  Vec3 center{0};
  float radius = 0.5f;

  static void Describe(ClassBuilder<SphereCollider>& c);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale, Vec3& offset) const override;
};

}  // namespace engine
