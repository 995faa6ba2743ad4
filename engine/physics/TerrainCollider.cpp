/*
 * Turns a square grid of height samples into a Bullet heightfield and reports the range of heights
 * under a box. Building copies the samples and notes their resolution and middle height; the range
 * lookup reads only those copies and the shape's scaling, so edits to the public fields have no
 * effect on it until the shape is built again.
 */
#include "engine/physics/TerrainCollider.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

// Also returns in `offset` where the shape's centre lies from the object's origin. A size of (10,
// 2, 10) at scale 1 with samples from 0 to 1 gives (5, 1, 5).
std::unique_ptr<btCollisionShape> TerrainCollider::BuildShape(Vec3 scale, Vec3& offset) const {
  offset = Vec3(0);
  // Past this check there are at least four samples, so the minimum and maximum exist and
  // resolution - 1 is never zero below.
  if (resolution < 2 || heights.size() != size_t(resolution) * size_t(resolution)) {
    world().log().WriteError("TerrainCollider on " + gameObject().name() + ": needs " +
                        std::to_string(std::max(resolution, 2) * std::max(resolution, 2)) +
                        " heights for resolution " + std::to_string(resolution));
    return nullptr;
  }
  // Bullet keeps a pointer to the samples instead of copying them, so they must stay in place as
  // long as the shape lives. The public list may be changed or reallocated at any time.
  built_ = heights;
  auto [lo, hi] = std::minmax_element(built_.begin(), built_.end());
  float minHeight = *lo, maxHeight = *hi;
  builtResolution_ = resolution;
  builtMiddle_ = (minHeight + maxHeight) * 0.5f;
  auto shape = std::make_unique<btHeightfieldTerrainShape>(resolution, resolution, built_.data(), minHeight,
                                                           maxHeight, 1, false);
  Vec3 cell = size * scale;
  // Bullet spaces unscaled samples one unit apart, and n samples span n - 1 cells: 3 samples
  // across 10 m are 5 m apart. Heights are shares of size.y, so y takes the whole size.
  shape->setLocalScaling(btVector3(cell.x / float(resolution - 1), cell.y, cell.z / float(resolution - 1)));
  // Bullet centres the field on its bounds; the game's terrain starts at the object's origin.
  offset = Vec3(cell.x * 0.5f, (minHeight + maxHeight) * 0.5f * cell.y, cell.z * 0.5f);
  return shape;
}

// Rounds the box outward to whole samples and scans that rectangle, so the range may be wider than
// the ground strictly inside the box but not narrower. With 3 samples 5 m apart starting at x = 0,
// a box from 6 to 7 covers columns 1 to 2.
bool TerrainCollider::HeightsUnder(Vec3 origin, Vec3 min, Vec3 max, float& low, float& high) const {
  const auto* field = static_cast<const btHeightfieldTerrainShape*>(shape());
  const int samples = builtResolution_;
  if (!field || samples < 2 || size_t(samples) * size_t(samples) != built_.size()) return false;
  // As Bullet places the samples: centred on the field's bounds, spaced by its scaling.
  const btVector3& scaling = field->getLocalScaling();
  // Written as a negated test so that NaN is refused along with zero and negative scales, before
  // the divisions below.
  if (!(scaling.x() > 0 && scaling.z() > 0 && std::isfinite(scaling.x()) && std::isfinite(scaling.z()))) return false;
  const float mid = builtMiddle_, half = float(samples - 1) * 0.5f;
  const float x0 = origin.x - half * float(scaling.x()), z0 = origin.z - half * float(scaling.z());
  // The sample index at `at` along an axis from `start` by `step`, held within the field (and an
  // int) before it is turned into one.
  auto index = [&](float at, float start, float step, bool up) {
    // The limits lie one step outside the field on both sides, so a box far off stays
    // recognisable: with 3 samples, a far right one gets a first column of 3 and a last of 2, and
    // the range comes out empty.
    const float i = std::clamp((at - start) / step, -1.f, float(samples));
    return int(up ? std::ceil(i) : std::floor(i));
  };
  const int i0 = std::max(0, index(min.x, x0, float(scaling.x()), false));
  const int i1 = std::min(samples - 1, index(max.x, x0, float(scaling.x()), true));
  const int j0 = std::max(0, index(min.z, z0, float(scaling.z()), false));
  const int j1 = std::min(samples - 1, index(max.z, z0, float(scaling.z()), true));
  if (i0 > i1 || j0 > j1) return false;
  float a = built_[size_t(j0) * size_t(samples) + size_t(i0)], b = a;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      const float h = built_[size_t(j) * size_t(samples) + size_t(i)];
      a = std::min(a, h);
      b = std::max(b, h);
    }
  // Bullet puts the middle height at the collider's own position, so samples count from there.
  // With a middle of 0.5, a y scale of 2 and origin.y at 1, sample 0 lies at 0 and sample 1 at 2.
  low = origin.y + (a - mid) * float(scaling.y());
  high = origin.y + (b - mid) * float(scaling.y());
  return true;
}

void TerrainCollider::Describe(ClassBuilder<TerrainCollider>& c) {
  c.Field("resolution", &TerrainCollider::resolution);
  c.Field("size", &TerrainCollider::size);
  c.Field("heights", &TerrainCollider::heights);
}

VANTOR_COMPONENT(TerrainCollider, engine::Collider);

}  // namespace engine
