/*
 * Passes velocity and force calls on to the Bullet body that PhysicsSystem builds for the
 * component. Enabling registers it, and while system_ is set a changed setting has the system
 * build the body anew. Velocity writes and pushes first check for a dynamic body and finite input,
 * so a NaN cannot enter the simulation through them. Without a body, velocities read as zero and
 * the centre of mass comes from the transform.
 */
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

using physics::FromBullet;
using physics::ToBullet;

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
  // system_ is set only while registered, so a component already removed by OnDisable is not
  // removed a second time.
  if (system_) system_->Remove(*this);
}

void Rigidbody::OnEnable() { PhysicsSystem::Of(world()).Add(*this); }

void Rigidbody::OnDisable() {
  if (system_) system_->Remove(*this);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  // Rebuilding on an unchanged value would be wasted work, and returning here leaves the current
  // body and its velocity alone.
  if (kinematic == isKinematic_) return;
  isKinematic_ = kinematic;
  if (system_) system_->RebuildBody(*this);
}

void Rigidbody::SetCenterOfMass(Vec3 local) {
  if (!math::IsFinite(local)) return;  // keeps the last good one
  centerOfMass_ = local;
  if (system_) system_->RebuildBody(*this);
}

void Rigidbody::Rebuild() {
  if (system_) system_->RebuildBody(*this);
}

Vec3 Rigidbody::velocity() const { return body_ ? FromBullet(body_->getLinearVelocity()) : Vec3(0); }

void Rigidbody::SetVelocity(Vec3 v) {
  if (!body_ || isKinematic_ || !math::IsFinite(v)) return;
  body_->setLinearVelocity(ToBullet(v));
}

Vec3 Rigidbody::angularVelocity() const { return body_ ? FromBullet(body_->getAngularVelocity()) : Vec3(0); }

void Rigidbody::SetAngularVelocity(Vec3 w) {
  if (!body_ || isKinematic_ || !math::IsFinite(w)) return;
  body_->setAngularVelocity(ToBullet(w));
}

Vec3 Rigidbody::worldCenterOfMass() const {
  // This is the simulated pose, so after game code moves the transform it still gives the old
  // place until the next step.
  if (body_) return FromBullet(body_->getCenterOfMassPosition());
  return transform().TransformPoint(centerOfMass_);
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (!body_ || isKinematic_ || !math::IsFinite(force)) return;
  btVector3 f = ToBullet(force);
  switch (mode) {
    case ForceMode::Force: body_->applyCentralForce(f); break;
    // Dividing by the inverse mass multiplies by the mass, which Bullet divides out again: 10 on a
    // mass of 2 becomes 20 N, and so 10 m/s^2. The inverse is not zero here, as kinematic bodies
    // have already returned.
    case ForceMode::Acceleration: body_->applyCentralForce(f / body_->getInvMass()); break;
    case ForceMode::Impulse: body_->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: body_->setLinearVelocity(body_->getLinearVelocity() + f); break;
  }
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
  if (!body_ || isKinematic_ || !math::IsFinite(torque)) return;
  btVector3 t = ToBullet(torque);
  switch (mode) {
    case ForceMode::Force: body_->applyTorque(t); break;
    // The same idea for spin: inverting the inverse inertia tensor gives the inertia, which
    // cancels when Bullet applies the torque.
    case ForceMode::Acceleration: body_->applyTorque(body_->getInvInertiaTensorWorld().inverse() * t); break;
    case ForceMode::Impulse: body_->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: body_->setAngularVelocity(body_->getAngularVelocity() + t); break;
  }
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode) {
  if (!body_ || isKinematic_ || !math::IsFinite(force) || !math::IsFinite(worldPosition)) return;
  btVector3 f = ToBullet(force);
  // Bullet wants the point relative to the centre of mass, not in world coordinates.
  btVector3 arm = ToBullet(worldPosition) - body_->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: body_->applyForce(f, arm); break;
    case ForceMode::Acceleration: body_->applyForce(f / body_->getInvMass(), arm); break;
    case ForceMode::Impulse: body_->applyImpulse(f, arm); break;
    // Goes through an impulse scaled by the mass, rather than setting the velocity, so that the
    // arm also makes the body spin.
    case ForceMode::VelocityChange: body_->applyImpulse(f / body_->getInvMass(), arm); break;
  }
}

void Rigidbody::AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier, ForceMode mode) {
  if (!body_ || isKinematic_ || !std::isfinite(force) || !math::IsFinite(centre) || !(radius >= 0)) return;
  Vec3 body = worldCenterOfMass();
  Vec3 from = centre - Vec3(0, upwardsModifier, 0);
  Vec3 away = body - from;
  // Measured from the real centre, so upwardsModifier turns the push but does not change its
  // fading. At 3 m with a radius of 4 the fade is 0.25.
  float distance = glm::length(centre - body);
  if (radius > 0 && distance > radius) return;
  float fade = radius > 0 ? 1 - distance / radius : 1;
  Vec3 direction = math::Normalized(away);
  // A body exactly at the lowered centre has no direction away from it, so it is pushed straight
  // up.
  if (direction == Vec3(0)) direction = math::kUp;
  AddForce(direction * (force * fade), mode);
}

void Rigidbody::Describe(ClassBuilder<Rigidbody>& c) {
  c.Field("mass", &Rigidbody::mass);
  c.Field("drag", &Rigidbody::drag);
  c.Field("angularDrag", &Rigidbody::angularDrag);
  c.Field("useGravity", &Rigidbody::useGravity);
  c.Field("isKinematic", &Rigidbody::isKinematic_);
  c.Field("centerOfMass", &Rigidbody::centerOfMass_);
}

VANTOR_COMPONENT(Rigidbody, engine::Component);

}  // namespace engine
