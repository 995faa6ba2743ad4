#pragma once
// Rigidbody: makes its object's colliders one body moved by the physics step, which writes the
// body's pose back to the transform. A transform moved by game code teleports the body at the
// next step. A kinematic body is instead pushed from its transform every step and pushes dynamic
// bodies out of its way.
//
// Units are the game's: mass in kg, forces in N, drag as the fraction of velocity lost per second
// (a drag of 1 at 50 steps a second keeps 98% of the speed each step), angles in degrees where
// the game gives them. Forces added during a physics step act in that step and are then cleared.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btRigidBody;
class btCompoundShape;

namespace engine {

class Collider;
class PhysicsSystem;
template <class T>
class ClassBuilder;

enum class ForceMode {
  Force,           // N, over the step: changes velocity by F / m * step
  Acceleration,    // m/s^2 over the step, whatever the mass
  Impulse,         // N s, at once: changes velocity by J / m
  VelocityChange,  // m/s, at once, whatever the mass
};

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass = 1;  // at least 1e-4 when the body is built
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;

  bool isKinematic() const { return isKinematic_; }
  // Rebuilds the body only when the state changes.
  void SetIsKinematic(bool kinematic);
  // The centre of mass in the object's frame (its origin by default).
  Vec3 centerOfMass() const { return centerOfMass_; }
  void SetCenterOfMass(Vec3 local);

  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // radians per second, as the body spins
  void SetAngularVelocity(Vec3 w);
  // The centre of mass in the world.
  Vec3 worldCenterOfMass() const;
  // Bullet's body while taking part, for the engine's own use (vehicles), else nullptr.
  btRigidBody* bullet() const { return body_.get(); }
  // The velocity at the start of the last physics step (what contacts report).
  Vec3 velocityBeforeStep() const { return velocityBeforeStep_; }

  // All do nothing on a kinematic body, or one not taking part (disabled, inactive object).
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode = ForceMode::Force);
  // A push away from `centre` (lifted by `upwardsModifier` metres below the body, which throws it
  // upward too), fading linearly to nothing at `radius`; a radius of 0 does not fade. A body
  // farther than the radius is untouched.
  void AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  // Rebuilds the body after mass, drag or gravity changed.
  void Rebuild();

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(ClassBuilder<Rigidbody>& c);

 private:
  friend class PhysicsSystem;
  friend class Collider;

  bool isKinematic_ = false;
  Vec3 centerOfMass_{0};
  PhysicsSystem* system_ = nullptr;  // set while registered
  std::unique_ptr<btCompoundShape> compound_;
  std::unique_ptr<btRigidBody> body_;
  std::vector<Collider*> children_;  // the compound's children, in order
  Vec3 writtenPosition_{0};  // the pose last written to the transform, to spot teleports
  Quat writtenRotation_{1, 0, 0, 0};
  Vec3 velocityBeforeStep_{0};
};

}  // namespace engine
