/*
 * Turns a square grid of height samples into a Bullet heightfield shape and registers the
 * component's fields. BuildShape refuses a grid whose sample count does not fit, then copies the
 * samples, scales the unit grid to the terrain's size and reports through offset how far Bullet's
 * centred shape must move.
 */
#include "engine/physics/TerrainCollider.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

std::unique_ptr<btCollisionShape> TerrainCollider::BuildShape(Vec3 scale, Vec3& offset) const {
  offset = Vec3(0);
  // Passing this check means at least four samples, so the minimum and maximum exist and
  // resolution - 1 below is not zero.
  if (resolution < 2 || heights.size() != size_t(resolution) * size_t(resolution)) {
    world().log().WriteError("TerrainCollider on " + gameObject().name() + ": needs " +
                        std::to_string(std::max(resolution, 2) * std::max(resolution, 2)) +
                        " heights for resolution " + std::to_string(resolution));
    return nullptr;
  }
  // Bullet keeps a pointer to these samples, so they live in a member and edits to heights take
  // effect only at the next build.
  built_ = heights;
  auto [lo, hi] = std::minmax_element(built_.begin(), built_.end());
  float minHeight = *lo, maxHeight = *hi;
  auto shape = std::make_unique<btHeightfieldTerrainShape>(resolution, resolution, built_.data(), minHeight,
                                                           maxHeight, 1, false);
  Vec3 cell = size * scale;
  // Unscaled samples lie one unit apart: 3 samples over 10 m need a scale of 10 / 2 = 5.
  shape->setLocalScaling(btVector3(cell.x / float(resolution - 1), cell.y, cell.z / float(resolution - 1)));
  // Bullet centres the field on its bounds; the game's terrain starts at the object's origin.
  offset = Vec3(cell.x * 0.5f, (minHeight + maxHeight) * 0.5f * cell.y, cell.z * 0.5f);
  return shape;
}

void TerrainCollider::Describe(ClassBuilder<TerrainCollider>& c) {
  c.Field("resolution", &TerrainCollider::resolution);
  c.Field("size", &TerrainCollider::size);
  c.Field("heights", &TerrainCollider::heights);
}

VANTOR_COMPONENT(TerrainCollider, engine::Collider);

}  // namespace engine
