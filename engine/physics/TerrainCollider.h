#pragma once
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

// A heightfield: `resolution` x `resolution` samples, `heights` row by row (row j at
// z = j / (resolution - 1) * size.z, column i at x = i / (resolution - 1) * size.x), each 0..1 of
// size.y. The object's origin is the terrain's corner at height 0. A resolution below 2 or a
// heights list of another length has no shape (it logs once).
class TerrainCollider : public Collider {
 public:
  int resolution = 2;
  Vec3 size{10, 1, 10};
  std::vector<float> heights;

  // The lowest and highest of the built samples of the cells that reach the world box from `min`
  // to `max` across x and z: all of the terrain a query within that box can meet lies between them.
  // `origin` is where its collider stands in the physics world (upright: the caller checks). False
  // when it cannot say: no shape, a flat or broken scale, or the box off the terrain.
  bool HeightsUnder(Vec3 origin, Vec3 min, Vec3 max, float& low, float& high) const;

  static void Describe(ClassBuilder<TerrainCollider>& c);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale, Vec3& offset) const override;

 private:
  mutable std::vector<float> built_;  // Bullet reads the samples from here
  mutable int builtResolution_ = 0;
  mutable float builtMiddle_ = 0;     // halfway between the lowest and highest sample, where Bullet centres them
};

}  // namespace engine
