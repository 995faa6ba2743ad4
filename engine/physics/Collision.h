#pragma once
// What OnCollisionEnter receives: the other side of a new contact, seen from the receiver.
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
  Vec3 point{0};
  Vec3 normal{0};  // points from the other collider toward the receiver
  float separation = 0;  // negative while the shapes overlap
};

struct Collision {
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the other collider's body, or nullptr for scenery
  GameObject* gameObject = nullptr;
  // The other side's velocity minus the receiver's, taken before the step that made the contact
  // (its length is the impact speed).
  Vec3 relativeVelocity{0};
  std::vector<ContactPoint> contacts;
};

}  // namespace engine
