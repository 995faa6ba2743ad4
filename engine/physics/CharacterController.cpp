// The controller's move, in three passes as a climbing player would make it: up by the step
// offset (and any upward part of the motion), across with sliding, then down by what was climbed
// plus any downward part. A step that lands on ground steeper than the slope limit is taken back
// and the move is made again without climbing, so steep slopes stay walls.
#include "engine/physics/CharacterController.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/TerrainCollider.h"

namespace engine {

using physics::FromBullet;
using physics::ToBullet;

namespace {

constexpr int kSlideIterations = 4;
constexpr float kTiny = 1e-5f;
// How far past its move's own reach a move gathers what is near: room for a push out of a wall.
constexpr float kNearSlack = 0.25f;

// What stops the capsule: solid colliders and bodies, but nothing of its own object's hierarchy
// (a character's hit boxes and hands ride inside and around its capsule).
bool Blocks(const btCollisionObject* object, const btCollisionObject* self, const GameObject* root) {
  if (object == self) return false;
  if (object->getUserIndex() == physics::kColliderOwner) {
    auto* c = static_cast<Collider*>(object->getUserPointer());
    return !c->isTrigger && &c->gameObject().root() != root;
  }
  if (object->getUserIndex() != physics::kBodyOwner) return false;
  Collider* c = PhysicsSystem::ColliderOf(object, 0);
  return !c || &c->gameObject().root() != root;
}

bool Overlaps(Vec3 minA, Vec3 maxA, Vec3 minB, Vec3 maxB) {
  return minA.x <= maxB.x && maxA.x >= minB.x && minA.y <= maxB.y && maxA.y >= minB.y && minA.z <= maxB.z &&
         maxA.z >= minB.z;
}

// The nearest solid surface of one object the capsule would run into; surfaces it is leaving are
// ignored.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  btVector3 direction;
  Collider* collider = nullptr;

  SweepCallback(const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), direction((to - from).normalized()) {}

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (normal.dot(direction) > -kTiny) return m_closestHitFraction;
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = PhysicsSystem::ColliderOf(r.m_hitCollisionObject, child);
    if (!c || c->isTrigger) return m_closestHitFraction;
    collider = c;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

// An upright capsule of `radius` whose axis stays within the box from `axisLow` to `axisHigh` (a
// standing capsule's axis, or all the places a moving one's takes) keeps clear of the box from
// `min` to `max`: the two boxes are farther apart than the radius.
bool Clear(Vec3 axisLow, Vec3 axisHigh, float radius, Vec3 min, Vec3 max) {
  const Vec3 gap = glm::max(glm::max(min - axisHigh, axisLow - max), Vec3(0));
  return glm::dot(gap, gap) > radius * radius;
}

// Where on two upright capsules' axes they are nearest: `a` on the first (centre pa, half axis ha),
// `b` on the second.
void NearestOnAxes(Vec3 pa, float ha, Vec3 pb, float hb, Vec3& a, Vec3& b) {
  const float low = std::max(pa.y - ha, pb.y - hb), high = std::min(pa.y + ha, pb.y + hb);
  if (low <= high) {  // side by side: level with each other in the middle of their common height
    const float y = (low + high) / 2;
    a = {pa.x, y, pa.z};
    b = {pb.x, y, pb.z};
  } else if (pa.y > pb.y) {
    a = {pa.x, pa.y - ha, pa.z};
    b = {pb.x, pb.y + hb, pb.z};
  } else {
    a = {pa.x, pa.y + ha, pa.z};
    b = {pb.x, pb.y - hb, pb.z};
  }
}

// The first fraction of the move `d` at which an upright capsule centred at `from` (radius ra, half
// axis ha) touches a standing one centred at `q` (rb, hb): the distance between their axes falls to
// ra + rb. That distance squared is convex along the move and quadratic between the points where
// the axes start or stop being side by side, so each such piece is one quadratic to solve.
// False when they do not meet within the move.
bool CapsuleTimeOfImpact(Vec3 from, Vec3 d, float ra, float ha, Vec3 q, float rb, float hb, float& fraction) {
  const float reach = ra + rb, gapFree = ha + hb;
  const Vec3 w = from - q;
  const float wx = w.x, wz = w.z, dx = d.x, dz = d.z;
  float cuts[4] = {0, 1, 1, 1};
  int n = 1;
  if (std::abs(d.y) > 1e-12f)
    for (float side : {gapFree, -gapFree}) {
      const float t = (side - w.y) / d.y;
      if (t > 0 && t < 1) cuts[n++] = t;
    }
  if (n == 3 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
  cuts[n] = 1;
  for (int i = 0; i < n; ++i) {
    const float t0 = cuts[i], t1 = cuts[i + 1];
    // The vertical gap between the axes on this piece: a + b t (0 while side by side).
    const float y = w.y + d.y * (t0 + t1) / 2;
    float a = 0, b = 0;
    if (y > gapFree) {
      a = w.y - gapFree;
      b = d.y;
    } else if (y < -gapFree) {
      a = -w.y - gapFree;
      b = -d.y;
    }
    const float qa = dx * dx + dz * dz + b * b;
    const float qb = 2 * (wx * dx + wz * dz + a * b);
    const float qc = wx * wx + wz * wz + a * a - reach * reach;
    if (qa * t0 * t0 + qb * t0 + qc <= 0) {
      fraction = t0;
      return true;
    }
    if (qa <= 0) continue;
    const float disc = qb * qb - 4 * qa * qc;
    if (disc < 0) continue;
    const float t = (-qb - std::sqrt(disc)) / (2 * qa);
    if (t >= t0 && t <= t1) {
      fraction = t;
      return true;
    }
  }
  return false;
}

struct PushOut : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self;
  btVector3 push{0, 0, 0};
  explicit PushOut(const btCollisionObject* s) : self(s) {}
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() >= 0) return 0;
    btVector3 n = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    Keep(n * -cp.getDistance());
    return 0;
  }
  // Keeps the largest push along each axis so two walls in one corner do not add up.
  void Keep(const btVector3& want) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(want[i]) > std::abs(push[i])) push[i] = want[i];
  }
};

}  // namespace

// The scale is ignored, so radius and height are world units here. The radius is held to at least
// 0.01, and a height under the diameter gives a sphere.
std::unique_ptr<btCollisionShape> CharacterController::BuildShape(Vec3, Vec3& offset) const {
  offset = center;
  float r = std::max(radius, 0.01f);
  return std::make_unique<btCapsuleShape>(r, std::max(0.f, height - 2 * r));
}

struct CharacterController::SweepHit {
  bool hit = false;
  float fraction = 1;
  Vec3 normal{0};
  Vec3 point{0};
  Collider* collider = nullptr;
};

void CharacterController::GatherNear(Vec3 centre) {
  near_.clear();
  centre += nearOffset_;
  const Vec3 reach = nearReach_;
  const btCapsuleShape& shape = static_cast<const btCapsuleShape&>(*shape_);
  const Vec3 half(shape.getRadius(), shape.getRadius() + shape.getHalfHeight(), shape.getRadius());
  const Vec3 min = centre - half - reach, max = centre + half + reach;
  struct Gather : btBroadphaseAabbCallback {
    std::vector<Near>* near;
    const btCollisionObject* self;
    const GameObject* root;
    bool process(const btBroadphaseProxy* proxy) override {
      auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (!Blocks(object, self, root)) return true;
      Near n;
      n.object = object;
      n.min = FromBullet(proxy->m_aabbMin);
      n.max = FromBullet(proxy->m_aabbMax);
      const btCollisionShape* s = object->getCollisionShape();
      const bool upright = object->getWorldTransform().getBasis() == btMatrix3x3::getIdentity();
      if (s->getShapeType() == TERRAIN_SHAPE_PROXYTYPE && upright)
        n.terrain = dynamic_cast<const TerrainCollider*>(PhysicsSystem::ColliderOf(object, 0));
      if (s->getShapeType() == CAPSULE_SHAPE_PROXYTYPE && upright) {
        const auto* capsule = static_cast<const btCapsuleShape*>(s);
        if (capsule->getUpAxis() == 1) {
          n.capsule = true;
          n.radius = float(capsule->getRadius());
          n.halfAxis = float(capsule->getHalfHeight());
        }
      }
      near->push_back(n);
      return true;
    }
  } gather;
  gather.near = &near_;
  gather.self = object_.get();
  gather.root = &gameObject().root();
  system_->bullet().getBroadphase()->aabbTest(ToBullet(min), ToBullet(max), gather);
}

CharacterController::SweepHit CharacterController::Sweep(Vec3 from, Vec3 to) const {
  SweepHit result;
  const Vec3 d = to - from;
  const float length = glm::length(d);
  if (length < kTiny) return result;
  const auto& shape = static_cast<const btCapsuleShape&>(*shape_);
  const float radius = float(shape.getRadius()), halfAxis = float(shape.getHalfHeight());
  const Vec3 half(radius, radius + halfAxis, radius);
  const Vec3 min = glm::min(from, to) - half, max = glm::max(from, to) + half;
  const Vec3 axisLow = glm::min(from, to) - Vec3(0, halfAxis, 0), axisHigh = glm::max(from, to) + Vec3(0, halfAxis, 0);
  const btTransform a(btQuaternion::getIdentity(), ToBullet(from)), b(btQuaternion::getIdentity(), ToBullet(to));
  SweepCallback callback(a.getOrigin(), b.getOrigin());
  const Vec3 direction = d / length;
  // A terrain's surface faces up everywhere: rising, the capsule only ever leaves it.
  const bool rising = direction.y > 1 - kTiny;
  for (const Near& n : near_) {
    if (!Overlaps(min, max, n.min, n.max)) continue;
    if (rising && n.object->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) continue;
    float low = 0, high = 0;
    if (n.terrain && n.terrain->HeightsUnder(FromBullet(n.object->getWorldTransform().getOrigin()), min, max, low, high)) {
      const float bottom = from.y - halfAxis - radius;
      if (high < std::min(bottom, to.y - halfAxis - radius)) continue;  // all of it lies below the whole sweep
      if (low == high && bottom > high + kTiny) {
        // Flat under the whole sweep: only a fall meets it, with the capsule's lowest point.
        if (direction.y > -kTiny) continue;
        const float fraction = (bottom - high) / -d.y;
        if (fraction > 1 || fraction >= callback.m_closestHitFraction) continue;
        callback.m_closestHitFraction = fraction;
        callback.m_hitNormalWorld = btVector3(0, 1, 0);
        callback.m_hitPointWorld = ToBullet(Vec3(from.x + d.x * fraction, high, from.z + d.z * fraction));
        callback.m_hitCollisionObject = n.object;
        callback.collider = PhysicsSystem::ColliderOf(n.object, 0);
        continue;
      }
    }
    if (!n.capsule) {
      if (Clear(axisLow, axisHigh, radius, n.min, n.max)) continue;  // not even its bounds come near
      btCollisionWorld::objectQuerySingle(&shape, a, b, n.object, n.object->getCollisionShape(),
                                          n.object->getWorldTransform(), callback, 0);
      continue;
    }
    const Vec3 q = FromBullet(n.object->getWorldTransform().getOrigin());
    float fraction = 1;
    if (!CapsuleTimeOfImpact(from, d, radius, halfAxis, q, n.radius, n.halfAxis, fraction)) continue;
    if (fraction >= callback.m_closestHitFraction) continue;
    Vec3 onMine, onTheirs;
    NearestOnAxes(from + d * fraction, halfAxis, q, n.halfAxis, onMine, onTheirs);
    Vec3 normal = math::Normalized(onMine - onTheirs);
    if (normal == Vec3(0)) normal = -direction;
    if (glm::dot(normal, direction) > -kTiny) continue;  // grazing or leaving it
    callback.m_closestHitFraction = fraction;
    callback.m_hitNormalWorld = ToBullet(normal);
    callback.m_hitPointWorld = ToBullet(onTheirs + normal * n.radius);
    callback.m_hitCollisionObject = n.object;
    callback.collider = PhysicsSystem::ColliderOf(n.object, 0);
  }
  if (!callback.hasHit() || !callback.collider) return result;
  result.hit = true;
  result.fraction = float(callback.m_closestHitFraction);
  result.normal = math::Normalized(FromBullet(callback.m_hitNormalWorld));
  result.point = FromBullet(callback.m_hitPointWorld);
  result.collider = callback.collider;
  return result;
}

void CharacterController::Depenetrate(Vec3& centre) {
  btDiscreteDynamicsWorld& world = system_->bullet();
  const auto& shape = static_cast<const btCapsuleShape&>(*shape_);
  const float radius = float(shape.getRadius()), halfAxis = float(shape.getHalfHeight());
  const Vec3 half(radius, radius + halfAxis, radius);
  for (int i = 0; i < 3; ++i) {
    object_->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(centre)));
    PushOut out(object_.get());
    const Vec3 min = centre - half, max = centre + half;
    for (const Near& n : near_) {
      if (!Overlaps(min, max, n.min, n.max)) continue;
      float low = 0, high = 0;
      if (n.terrain && n.terrain->HeightsUnder(FromBullet(n.object->getWorldTransform().getOrigin()), min, max, low, high) &&
          high < min.y)
        continue;  // standing clear above every sample under it
      if (!n.capsule) {
        const Vec3 axis(0, halfAxis, 0);
        if (Clear(centre - axis, centre + axis, radius, n.min, n.max)) continue;  // not even its bounds reach the capsule
        world.contactPairTest(object_.get(), n.object, out);
        continue;
      }
      Vec3 onMine, onTheirs;
      NearestOnAxes(centre, halfAxis, FromBullet(n.object->getWorldTransform().getOrigin()), n.halfAxis, onMine, onTheirs);
      const Vec3 apart = onMine - onTheirs;
      const float distance = glm::length(apart), depth = radius + n.radius - distance;
      if (depth <= 0) continue;
      // Two on one spot part sideways (the shortest way out of a side-by-side overlap is always
      // across): pushed up, each would stand on the other's head, and two players whose devices
      // each see the other a pose late would climb each other into the sky.
      const Vec3 away = distance > kTiny ? apart / distance : Vec3(1, 0, 0);
      out.Keep(ToBullet(away * depth));
    }
    if (out.push.length2() < kTiny * kTiny) break;
    centre += FromBullet(out.push) + math::Normalized(FromBullet(out.push)) * skinWidth;
  }
}

uint8_t CharacterController::Move(Vec3 motion) {
  flags_ = kCollidedNone;
  hits_.clear();
  if (!system_ || !object_ || !isActiveAndEnabled() || !math::IsFinite(motion)) {
    velocity_ = Vec3(0);
    return flags_;
  }
  Vec3 start = transform().position();
  // Everything this move can reach: its motion, the climb, the fall back and room for a push out.
  const float across = glm::length(Vec3(motion.x, 0, motion.z));
  const float up = std::max(motion.y, 0.f) + std::max(stepOffset, 0.f), down = std::max(-motion.y, 0.f) + std::max(stepOffset, 0.f);
  const float slack = across + kNearSlack + skinWidth;
  nearOffset_ = Vec3(0, (up - down) / 2, 0);
  nearReach_ = Vec3(slack, (up + down) / 2 + slack, slack);
  GatherNear(start + center);
  MoveOnce(motion, true);
  Vec3 moved = transform().position() - start;
  const Clock& clock = world().clock();
  float dt = clock.inPhysicsStep ? clock.fixedDeltaTime : clock.deltaTime;
  velocity_ = dt > 0 ? moved / dt : Vec3(0);
  system_->Sync(*this);
  if (hits_.empty()) return flags_;  // a free step in the open: nobody to tell

  std::vector<ControllerColliderHit> hits = hits_;
  std::vector<Ref<Component>> receivers;
  for (const auto& c : gameObject().components())
    if (dynamic_cast<ControllerHitReceiver*>(c.get())) receivers.emplace_back(c.get());
  for (const ControllerColliderHit& hit : hits)
    for (const Ref<Component>& r : receivers)
      if (Component* c = r.get()) dynamic_cast<ControllerHitReceiver*>(c)->OnControllerColliderHit(hit);
  return flags_;
}

uint8_t CharacterController::MoveOnce(Vec3 motion, bool allowStep) {
  const float cosLimit = std::cos(std::clamp(slopeLimit, 0.f, 90.f) * math::kDeg2Rad);
  Vec3 begin = transform().position() + center;
  Vec3 pos = begin;
  Depenetrate(pos);
  if (glm::length(pos - begin) > kNearSlack / 2) GatherNear(pos);  // pushed far: what is near has changed
  auto record = [&](const SweepHit& h, Vec3 direction, float length) {
    hits_.push_back({this, h.collider, h.point, h.normal, direction, length});
  };

  Vec3 horizontal(motion.x, 0, motion.z);
  float rise = std::max(motion.y, 0.f);
  float fall = std::max(-motion.y, 0.f);
  float step = allowStep && glm::length(horizontal) > kTiny ? std::max(stepOffset, 0.f) : 0.f;

  // Up: the climb and any upward motion.
  float lifted = 0;
  if (step + rise > kTiny) {
    Vec3 target = pos + math::kUp * (step + rise);
    SweepHit h = Sweep(pos, target);
    lifted = h.hit ? std::max(0.f, h.fraction * (step + rise) - skinWidth) : step + rise;
    if (h.hit) {
      flags_ |= kCollidedAbove;
      record(h, math::kUp, step + rise);
    }
    pos += math::kUp * lifted;
  }
  float climbed = std::max(0.f, lifted - rise);

  // Across: slide along what is met; ground too steep to walk counts as a wall.
  Vec3 remaining = horizontal;
  for (int i = 0; i < kSlideIterations && glm::length(remaining) > kTiny; ++i) {
    float length = glm::length(remaining);
    Vec3 direction = remaining / length;
    SweepHit h = Sweep(pos, pos + remaining);
    if (!h.hit) {
      pos += remaining;
      break;
    }
    float travel = std::max(0.f, h.fraction * length - skinWidth);
    pos += direction * travel;
    record(h, direction, length);
    Vec3 n = h.normal;
    if (n.y >= cosLimit) {
      flags_ |= kCollidedBelow;
    } else if (n.y < -0.1f) {
      flags_ |= kCollidedAbove;
    } else {
      flags_ |= kCollidedSides;
      Vec3 flat = math::Normalized(Vec3(n.x, 0, n.z));
      if (flat != Vec3(0)) n = flat;
    }
    remaining = direction * (length - travel);
    remaining -= n * glm::dot(remaining, n);
    if (glm::dot(remaining, horizontal) <= 0) break;
  }

  // Down: back by what was climbed, plus any downward motion.
  float drop = climbed + fall;
  if (drop > kTiny) {
    Vec3 target = pos - math::kUp * drop;
    SweepHit h = Sweep(pos, target);
    if (h.hit) {
      if (climbed > 0 && h.normal.y < cosLimit) {
        // Climbed onto ground too steep to stand on: make the move again without the step.
        flags_ = kCollidedNone;
        hits_.clear();
        transform().SetPosition(begin - center);
        return MoveOnce(motion, false);
      }
      pos -= math::kUp * std::max(0.f, h.fraction * drop - skinWidth);
      flags_ |= kCollidedBelow;
      record(h, -math::kUp, drop);
    } else {
      pos = target;
    }
  }
  transform().SetPosition(pos - center);
  object_->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(pos)));
  return flags_;
}

void CharacterController::Describe(ClassBuilder<CharacterController>& c) {
  c.Field("height", &CharacterController::height);
  c.Field("radius", &CharacterController::radius);
  c.Field("center", &CharacterController::center);
  c.Field("stepOffset", &CharacterController::stepOffset);
  c.Field("slopeLimit", &CharacterController::slopeLimit);
  c.Field("skinWidth", &CharacterController::skinWidth);
}

VANTOR_COMPONENT(CharacterController, engine::Collider);

}  // namespace engine
