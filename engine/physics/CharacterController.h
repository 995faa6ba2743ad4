#pragma once
// CharacterController: the player's upright capsule, moved only by Move. It slides along what it
// meets, climbs steps up to stepOffset, refuses slopes steeper than slopeLimit, and reports every
// contact of a move to the components of its object that implement ControllerHitReceiver.
//
// It is a collider too (rays hit it, triggers see it): while it stands inside a trigger both sides
// get OnTriggerStay every physics step, which is how ladders know the player is on them. It is
// not pushed by anything; rigid bodies bump into it as into a wall. Its capsule ignores the
// transform's rotation and scale.
#include <cstdint>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

enum CollisionFlags : uint8_t {
  kCollidedNone = 0,
  kCollidedSides = 1,
  kCollidedAbove = 2,
  kCollidedBelow = 4,
};

struct ControllerColliderHit {
  class CharacterController* controller = nullptr;
  Collider* collider = nullptr;  // what the capsule touched
  Vec3 point{0};                 // on that collider's surface
  Vec3 normal{0};                // of that surface, toward the capsule
  Vec3 moveDirection{0};         // the unit direction of the part of the move that met it
  float moveLength = 0;          // how far that part still had to go
};

// Implemented by a component that wants the controller's contacts:
//   class Player : public engine::Component, public engine::ControllerHitReceiver { ... };
class ControllerHitReceiver {
 public:
  virtual ~ControllerHitReceiver() = default;
  virtual void OnControllerColliderHit(const ControllerColliderHit& hit) = 0;
};

class CharacterController : public Collider {
 public:
  float height = 2;      // overall, never less than twice the radius
  float radius = 0.5f;
  Vec3 center{0};        // the capsule's middle relative to the object's position
  float stepOffset = 0.3f;
  float slopeLimit = 45;  // degrees: steeper ground is a wall
  float skinWidth = 0.01f;  // the gap kept between the capsule and what it touches

  // Moves by `motion` (world space), sliding along colliders, and answers the sides that touched
  // something (CollisionFlags bits). A disabled controller, or one taking no part, answers 0
  // and does not move. A non-finite motion does not move either.
  uint8_t Move(Vec3 motion);

  uint8_t collisionFlags() const { return flags_; }
  bool isGrounded() const { return (flags_ & kCollidedBelow) != 0; }
  // The last move's displacement divided by the frame (or physics step) it happened in.
  Vec3 velocity() const { return velocity_; }
  // The contacts of the last Move, in the order they happened.
  const std::vector<ControllerColliderHit>& lastHits() const { return hits_; }

  static void Describe(ClassBuilder<CharacterController>& c);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale, Vec3& offset) const override;

 private:
  // What could stop this move: gathered from the broadphase once a move, then tested by each of
  // the move's passes. An upright capsule (another character's) is met by its formula, not by
  // Bullet's general convex cast.
  struct Near {
    btCollisionObject* object = nullptr;
    Vec3 min{0}, max{0};    // its bounds
    bool capsule = false;   // an upright capsule: radius and the half length of its axis below
    float radius = 0, halfAxis = 0;
    const class TerrainCollider* terrain = nullptr;  // an upright terrain: its samples say where it can be met
  };

  uint8_t flags_ = 0;
  Vec3 velocity_{0};
  std::vector<ControllerColliderHit> hits_;
  std::vector<Near> near_;  // kept between moves for its storage only
  Vec3 nearOffset_{0}, nearReach_{0};  // the gathered box about the capsule's centre

  uint8_t MoveOnce(Vec3 motion, bool allowStep);
  void Depenetrate(Vec3& centre);
  void GatherNear(Vec3 centre);
  struct SweepHit;
  // The first solid surface the capsule would meet moving its centre from `from` to `to`.
  SweepHit Sweep(Vec3 from, Vec3 to) const;
};

}  // namespace engine
