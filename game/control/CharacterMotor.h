#pragma once
// CharacterMotor: walks, jumps, slides and climbs a character's capsule controller.
//
// The motor turns a wished-for direction (inputMoveDirection, world space, length <= 1) and a
// held jump button (inputJump) into a velocity: ground and air acceleration limits, gravity
// (doubled while falling), jumps whose height grows while the button is held, sliding down
// slopes steeper than the controller's slope limit, riding moving platforms, and ladder
// climbing (Climb). It runs once per physics step, only on the peer that drives the character:
// the local player's own character (IsMine) or, with IsServerControl, the server for the AI.
// Other peers move their copies from the synchronised pose instead.
//
// Messages to its own object (receivers optional): "OnJump", "OnFall", "OnLand"; SetVelocity
// sends "OnExternalVelocity" and wants a receiver.
//
// Sections of the .cpp: platform tracking and the motor step; input velocity; gravity and
// jumping; ground contacts; the platform-velocity routine; queries.
#include <limits>

#include "engine/content/FieldCodec.h"
#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/CharacterController.h"

namespace engine {
class GameObject;
}

namespace game {

class ControlledCharacter;

// What a jump takes from a moving platform.
enum class MovementTransferOnJump : int {
  None = 0,           // nothing: the character leaves with its own velocity only
  InitTransfer = 1,   // the platform's velocity at the moment of the jump or fall
  PermaTransfer = 2,  // that, and the desired velocity keeps following it while airborne
  PermaLocked = 3,    // the character stays locked to the platform while airborne
};

struct CharacterMotorMovement {
  uint8_t collisionFlags = 0;  // engine::CollisionFlags of the last move
  engine::Vec3 velocity{0};
  engine::Vec3 frameVelocity{0};
  engine::Vec3 hitPoint{0};
  engine::Vec3 lastHitPoint{std::numeric_limits<float>::infinity(), 0, 0};
};

struct CharacterMotorJumping {
  bool enabled = true;
  float baseHeight = 1.6f;   // reached with a tap of the button
  float extraHeight = 1.6f;  // added while the button is held
  float perpAmount = 2.0f;        // how much a jump leans along the ground normal
  float steepPerpAmount = 1.5f;   // the same on a slope too steep to stand on
  bool jumping = false;
  bool holdingJumpButton = false;
  float lastStartTime = 0;
  float lastButtonDownTime = -100;
  engine::Vec3 jumpDir{0, 1, 0};
};

struct CharacterMotorMovingPlatform {
  bool enabled = true;
  MovementTransferOnJump movementTransfer = MovementTransferOnJump::PermaTransfer;
  engine::Ref<engine::GameObject> hitPlatform;
  engine::Ref<engine::GameObject> activePlatform;
  engine::Vec3 activeLocalPoint{0};
  engine::Vec3 activeGlobalPoint{0};
  engine::Quat activeLocalRotation{1, 0, 0, 0};
  engine::Quat activeGlobalRotation{1, 0, 0, 0};
  glm::mat4 lastMatrix{1};
  engine::Vec3 platformVelocity{0};
  bool newPlatform = false;
};

struct CharacterMotorSliding {
  bool enabled = true;
  float slidingSpeed = 15;     // units per second down a steep slope
  float sidewaysControl = 1;   // how much input steers across the slope
  float speedControl = 0.4f;   // how much input speeds up or brakes along it
};

class CharacterMotor : public engine::Component, public engine::ControllerHitReceiver {
 public:
  bool canControl = true;
  float boostMults = 1;
  float maxForwardSpeed = 5;
  float maxSidewaysSpeed = 5;
  float maxBackwardsSpeed = 5;
  engine::Vec3 VelocityDirection{0};
  engine::AnimationCurve slopeSpeedMultiplier{{{-90, 1, 0, 0}, {0, 1, 0, 0}, {90, 0, 0, 0}}};
  float maxGroundAcceleration = 30;
  float maxAirAcceleration = 20;
  float gravity = 10;
  float maxFallSpeed = 20;
  engine::Vec3 inputMoveDirection{0};
  bool inputJump = false;
  CharacterMotorMovement movement;
  bool IsServerControl = false;  // the server drives this motor (AI); ignored on clients
  // Authored per character like the fields above; game code outside the motor leaves them be.
  CharacterMotorJumping jumping;
  CharacterMotorMovingPlatform movingPlatform;
  CharacterMotorSliding sliding;
  bool grounded = true;
  engine::Vec3 groundNormal{0};
  engine::Vec3 OjectVelocity{0};
  engine::Ref<engine::CharacterController> controller;
  bool climb = false;

  // Operations.
  void Climb(float speed);
  void SetVelocity(engine::Vec3 velocity);
  void SetControllable(bool controllable) { canControl = controllable; }

  bool IsJumping() const { return jumping.jumping; }
  bool IsSliding() const { return grounded && sliding.enabled && TooSteep(); }
  bool IsTouchingCeiling() const { return (movement.collisionFlags & engine::kCollidedAbove) != 0; }
  bool IsGrounded() const { return grounded; }
  bool TooSteep() const;
  engine::Vec3 GetDirection() const { return inputMoveDirection; }
  float MaxSpeedInDirection(engine::Vec3 desiredMovementDirection) const;
  float GetMaxAcceleration(bool isGrounded) const { return isGrounded ? maxGroundAcceleration : maxAirAcceleration; }
  float CalculateJumpVerticalSpeed(float targetJumpHeight) const;
  bool MoveWithPlatform() const;

  // Lifecycle.
  void OnCreate() override;
  void OnPhysicsStep() override;
  void OnControllerColliderHit(const engine::ControllerColliderHit& hit) override;

  static void Describe(engine::ClassBuilder<CharacterMotor>& c);

 private:
  bool useFixedUpdate = true;
  engine::Ref<ControlledCharacter> character;
  engine::Vec3 lastGroundNormal{0};
  bool ongroundtest = false;

  void UpdateFunction();
  bool DrivenHere() const;
  bool ServerHere() const;
  engine::Vec3 ApplyInputVelocityChange(engine::Vec3 velocity);
  engine::Vec3 ApplyGravityAndJumping(engine::Vec3 velocity);
  engine::Vec3 GetDesiredHorizontalVelocity() const;
  engine::Vec3 AdjustGroundVelocityToNormal(engine::Vec3 hVelocity, engine::Vec3 normal) const;
  engine::Routine SubtractNewPlatformVelocity();
};

}  // namespace game

// Authored forms of the motor's records: an object of some of their settings, for example
//   "jumping": {"baseHeight": 1.2, "extraHeight": 0.5}
//   "movingPlatform": {"enabled": true, "movementTransfer": 2}
//   "sliding": {"slidingSpeed": 10}
// The running state (jumping.jumping, the platforms, ...) is not authored.
namespace engine {
template <>
struct FieldCodec<game::CharacterMotorJumping> {
  static const char* Name() { return "jumping settings"; }
  static bool Read(const nlohmann::json& value, game::CharacterMotorJumping& out, FieldContext& ctx);
};
template <>
struct FieldCodec<game::CharacterMotorMovingPlatform> {
  static const char* Name() { return "moving platform settings"; }
  static bool Read(const nlohmann::json& value, game::CharacterMotorMovingPlatform& out, FieldContext& ctx);
};
template <>
struct FieldCodec<game::CharacterMotorSliding> {
  static const char* Name() { return "sliding settings"; }
  static bool Read(const nlohmann::json& value, game::CharacterMotorSliding& out, FieldContext& ctx);
};
}  // namespace engine
