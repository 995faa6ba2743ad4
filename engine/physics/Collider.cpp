/*
 * Ties a collider's life to the physics of its world: enabling registers it, disabling or
 * destroying takes it out, and a rebuild is passed on while it is registered. Without a system_
 * the removal and rebuild calls do nothing.
 */
#include "engine/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Collider::Collider() = default;

Collider::~Collider() {
  if (system_) system_->Remove(*this, false);  // no callbacks from a half-destroyed object
}

void Collider::OnEnable() { PhysicsSystem::Of(world()).Add(*this); }

void Collider::OnDisable() {
  if (system_) system_->Remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  Rigidbody* body = gameObject().GetComponent<Rigidbody>();
  // A Rigidbody that is not registered itself counts as none, which leaves the collider as
  // scenery.
  return body && body->system_ ? body : nullptr;
}

void Collider::Rebuild() {
  if (system_) system_->RebuildCollider(*this);
}

void Collider::Describe(ClassBuilder<Collider>& c) {
  c.Field("isTrigger", &Collider::isTrigger);
  c.Field("layer", &Collider::layer);
}

VANTOR_COMPONENT(Collider, engine::Component);

}  // namespace engine
