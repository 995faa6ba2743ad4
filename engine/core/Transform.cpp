/*
 * Converts between local and world poses by recursing up the parent chain. World poses are not
 * cached, so a world read costs one step per ancestor. The world setters convert into the parent's
 * space, store the local value and then call Touch, which stamps this transform alone.
 * ChangedSince therefore compares stamps along the whole chain.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

Vec3 Transform::position() const {
  GameObject* parent = owner_.parent();
  return parent ? parent->transform().TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
  GameObject* parent = owner_.parent();
  return parent ? glm::normalize(parent->transform().rotation() * localRotation_) : localRotation_;
}

Vec3 Transform::lossyScale() const {
  GameObject* parent = owner_.parent();
  return parent ? parent->transform().lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(Vec3 world) {
  GameObject* parent = owner_.parent();
  localPosition_ = parent ? parent->transform().InverseTransformPoint(world) : world;
  Touch();
}

void Transform::SetRotation(Quat world) {
  GameObject* parent = owner_.parent();
  localRotation_ = glm::normalize(parent ? glm::inverse(parent->transform().rotation()) * world : world);
  Touch();
}

void Transform::Touch() { changed_ = owner_.world().NoteTransformChange(); }

// A child's stamp stays old when its parent moves, so the walk must pass the root before it can
// answer no.
bool Transform::ChangedSince(uint64_t stamp) const {
  for (const GameObject* o = &owner_; o; o = o->parent())
    if (o->transform().changed_ > stamp) return true;
  return false;
}

void Transform::SetPositionAndRotation(Vec3 world, Quat rotation) {
  SetPosition(world);
  SetRotation(rotation);
}

void Transform::SetForward(Vec3 direction) {
  if (glm::length(direction) > 1e-6f) SetRotation(math::LookRotation(direction, math::kUp));
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  Vec3 inParent = localPosition_ + localRotation_ * (localScale_ * local);
  GameObject* parent = owner_.parent();
  return parent ? parent->transform().TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint: the recursion brings the point into the parent's space first, then
// position, rotation and scale are removed in that order.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  GameObject* parent = owner_.parent();
  Vec3 inParent = parent ? parent->transform().InverseTransformPoint(world) : world;
  Vec3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
  // An axis scaled to 0 has no inverse; it gives 0 instead of infinity or NaN.
  auto safeDiv = [](float v, float s) { return s != 0.f ? v / s : 0.f; };
  return {safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y),
          safeDiv(unrotated.z, localScale_.z)};
}

void Transform::Translate(Vec3 offset, bool worldSpace) {
  SetPosition(position() + (worldSpace ? offset : rotation() * offset));
}

void Transform::Rotate(Vec3 eulerDegrees, bool worldSpace) {
  Quat turn = math::Euler(eulerDegrees);
  // A world turn multiplies on the left of the world rotation, a local turn on the right of the
  // local one.
  if (worldSpace)
    SetRotation(turn * rotation());
  else
    SetLocalRotation(localRotation_ * turn);
}

void Transform::LookAt(Vec3 target, Vec3 up) {
  Vec3 direction = target - position();
  if (glm::length(direction) > 1e-6f) SetRotation(math::LookRotation(direction, up));
}

}  // namespace engine
