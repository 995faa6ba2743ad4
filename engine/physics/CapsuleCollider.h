#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A capsule `height` tall overall (never less than its diameter) along `direction`:
// 0 = X, 1 = Y, 2 = Z.
class CapsuleCollider : public Collider {
 public:
  Vec3 center{0};
  float radius = 0.5f;
  float height = 2;
  int direction = 1;

  static void Describe(ClassBuilder<CapsuleCollider>& c);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale, Vec3& offset) const override;
};

}  // namespace engine
