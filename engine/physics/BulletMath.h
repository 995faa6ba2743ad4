#pragma once
// Conversions between the game's maths and Bullet's, in one place: same axes, same units.
#include <btBulletDynamicsCommon.h>

#include "engine/core/Math.h"

namespace engine::physics {

inline btVector3 ToBullet(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBullet(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vec3 FromBullet(const btVector3& v) { return Vec3(float(v.x()), float(v.y()), float(v.z())); }
inline Quat FromBullet(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }

// How a Bullet object names its owner (btCollisionObject user index).
enum OwnerKind : int { kNoOwner = -1, kColliderOwner = 1, kBodyOwner = 2 };

}  // namespace engine::physics
