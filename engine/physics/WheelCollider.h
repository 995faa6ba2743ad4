#pragma once
// WheelCollider: a car wheel on its nearest Rigidbody up the hierarchy (the car's body), built on
// Bullet's raycast vehicle: a ray down from the wheel's centre finds the ground, a spring holds the
// car up, and the wheel pushes along the ground with its motor and grips sideways.
//
// The game's units are converted here and nowhere else: torques in N m (a motor torque T pushes
// with T / radius newtons), brake torque in N m, steerAngle in degrees (positive turns right),
// spring in N/m and damper in N s/m (Bullet wants them per kg of the car), suspensionDistance in
// metres (the wheel hangs at most that far below its transform and rests half-way at no load).
// Wheels of a disabled, kinematic or missing body do nothing and report no ground.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Collider;
class PhysicsSystem;
template <class T>
class ClassBuilder;

struct WheelHit {
  Vec3 point{0};
  Vec3 normal{0};
  float force = 0;         // the spring's push, N
  float forwardSlip = 0;   // 0 with full grip, toward 1 as the wheel loses traction
  float sidewaysSlip = 0;  // the ground's sideways speed under the wheel, m/s (signed, + is right)
  Collider* collider = nullptr;
};

class WheelCollider : public Component {
 public:
  WheelCollider();
  ~WheelCollider() override;

  Vec3 center{0};
  float radius = 0.35f;
  float suspensionDistance = 0.3f;
  float spring = 35000;
  float damper = 4500;
  float friction = 1.2f;  // grip as a share of the load, forward and sideways

  float motorTorque = 0;
  float brakeTorque = 0;
  float steerAngle = 0;

  // Turns per minute, positive rolling forward; from the ground speed while touching it.
  float rpm() const { return rpm_; }
  bool isGrounded() const { return grounded_; }
  // False, with `hit` cleared, while the wheel touches nothing.
  bool GetGroundHit(WheelHit& hit) const;
  // Where the wheel's model should be: its centre and its turn (steering and rolling).
  void GetWorldPose(Vec3& position, Quat& rotation) const;

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(ClassBuilder<WheelCollider>& c);

 private:
  friend class Vehicles;
  PhysicsSystem* system_ = nullptr;
  float rpm_ = 0;
  bool grounded_ = false;
  WheelHit hit_;
  Vec3 posePosition_{0};
  Quat poseRotation_{1, 0, 0, 0};
  bool hasPose_ = false;
};

}  // namespace engine
