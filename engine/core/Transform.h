#pragma once
// The pose of a scene object: local position, rotation and scale relative to its parent,
// and the world pose derived from the parent chain on demand.
//
// Every change to a local pose (and every re-parenting) takes a stamp from its world's change
// counter, so a system that caches something derived from the world pose (physics keeps its
// colliders' poses) asks ChangedSince instead of recomputing it.
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return math::EulerAngles(localRotation_); }
  void SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Touch();
  }
  void SetLocalRotation(Quat q) {
    localRotation_ = glm::normalize(q);
    Touch();
  }
  void SetLocalScale(Vec3 s) {
    localScale_ = s;
    Touch();
  }
  void SetLocalEulerAngles(Vec3 degrees) {
    localRotation_ = math::Euler(degrees);
    Touch();
  }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return math::EulerAngles(rotation()); }
  // The product of the scales up the chain (what a non-uniform, rotated parent gives is approximate).
  Vec3 lossyScale() const;
  void SetPosition(Vec3 world);
  void SetRotation(Quat world);
  void SetEulerAngles(Vec3 degrees) { SetRotation(math::Euler(degrees)); }
  void SetPositionAndRotation(Vec3 world, Quat rotation);

  Vec3 forward() const { return rotation() * math::kForward; }
  Vec3 right() const { return rotation() * math::kRight; }
  Vec3 up() const { return rotation() * math::kUp; }
  // Turns the object so +Z points along `direction` (a zero direction changes nothing).
  void SetForward(Vec3 direction);

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(Vec3 world) const { return glm::inverse(rotation()) * world; }

  void Translate(Vec3 offset, bool worldSpace = false);
  void Rotate(Vec3 eulerDegrees, bool worldSpace = false);
  void LookAt(Vec3 target, Vec3 up = math::kUp);

  GameObject& gameObject() const { return owner_; }

  // Whether this pose or a parent's changed, or the object was re-parented, after the world's
  // change counter read `stamp` (World::transformChanges()).
  bool ChangedSince(uint64_t stamp) const;
  // Marks the world pose changed (the setters and SetParent do it).
  void Touch();

 private:
  GameObject& owner_;
  uint64_t changed_ = 0;  // the world's change counter at the last local change
  Vec3 localPosition_{0};
  Quat localRotation_ = math::Identity();
  Vec3 localScale_{1};
};

}  // namespace engine
