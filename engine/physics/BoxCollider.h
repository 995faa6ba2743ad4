#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A box of `size` around `center`, in the object's frame.
class BoxCollider : public Collider {
 public:
  Vec3 center{0};
  Vec3 size{1};

  static void Describe(ClassBuilder<BoxCollider>& c);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale, Vec3& offset) const override;
};

}  // namespace engine
