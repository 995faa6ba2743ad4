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

namespace engine {

using physics::FromBullet;
using physics::ToBullet;

namespace {

constexpr int kSlideIterations = 4;
constexpr float kTiny = 1e-5f;

struct SweepHit {
  bool hit = false;
  float fraction = 1;
  Vec3 normal{0};
  Vec3 point{0};
  Collider* collider = nullptr;
};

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

// The nearest solid surface the capsule would run into; surfaces it is leaving are ignored.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject* self;
  const GameObject* root;
  btVector3 direction;
  Collider* collider = nullptr;

  SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* s, const GameObject* r)
      : ClosestConvexResultCallback(from, to), self(s), root(r), direction((to - from).normalized()) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, root);
  }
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

SweepHit Sweep(btCollisionWorld& world, const btConvexShape& shape, const btCollisionObject* self,
               const GameObject* root, Vec3 from, Vec3 to) {
  SweepHit result;
  if (glm::length(to - from) < kTiny) return result;
  btTransform a(btQuaternion::getIdentity(), ToBullet(from)), b(btQuaternion::getIdentity(), ToBullet(to));
  SweepCallback callback(a.getOrigin(), b.getOrigin(), self, root);
  world.convexSweepTest(&shape, a, b, callback);
  if (!callback.hasHit() || !callback.collider) return result;
  result.hit = true;
  result.fraction = float(callback.m_closestHitFraction);
  result.normal = math::Normalized(FromBullet(callback.m_hitNormalWorld));
  result.point = FromBullet(callback.m_hitPointWorld);
  result.collider = callback.collider;
  return result;
}

struct PushOut : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self;
  const GameObject* root;
  btVector3 push{0, 0, 0};
  PushOut(const btCollisionObject* s, const GameObject* r) : self(s), root(r) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, root);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() >= 0) return 0;
    btVector3 n = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    btVector3 want = n * -cp.getDistance();
    // Keep the largest push along each axis so two walls in one corner do not add up.
    for (int i = 0; i < 3; ++i)
      if (std::abs(want[i]) > std::abs(push[i])) push[i] = want[i];
    return 0;
  }
};

}  // namespace

std::unique_ptr<btCollisionShape> CharacterController::BuildShape(Vec3, Vec3& offset) const {
  offset = center;
  float r = std::max(radius, 0.01f);
  return std::make_unique<btCapsuleShape>(r, std::max(0.f, height - 2 * r));
}

void CharacterController::Depenetrate(Vec3& centre) {
  btDiscreteDynamicsWorld& world = system_->bullet();
  for (int i = 0; i < 3; ++i) {
    object_->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(centre)));
    PushOut out(object_.get(), &gameObject().root());
    world.contactTest(object_.get(), out);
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
  btDiscreteDynamicsWorld& world = system_->bullet();
  const btConvexShape& shape = static_cast<const btConvexShape&>(*shape_);
  const btCollisionObject* self = object_.get();
  const GameObject* root = &gameObject().root();
  const float cosLimit = std::cos(std::clamp(slopeLimit, 0.f, 90.f) * math::kDeg2Rad);
  Vec3 begin = transform().position() + center;
  Vec3 pos = begin;
  Depenetrate(pos);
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
    SweepHit h = Sweep(world, shape, self, root, pos, target);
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
    SweepHit h = Sweep(world, shape, self, root, pos, pos + remaining);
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
    SweepHit h = Sweep(world, shape, self, root, pos, target);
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
