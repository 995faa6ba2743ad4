/*
 * Moves a character by turning input into a velocity, pushing it through the CharacterController
 * and reading back what the move achieved. Each physics step first measures the platform's speed,
 * then UpdateFunction applies input, gravity and jumping, carries the character with its platform,
 * makes the move and settles whether it is grounded. Collision callbacks supply groundNormal and
 * hitPlatform, so both are cleared just before the main move and read after it. The codecs at the
 * end read the jumping, platform and sliding settings from JSON.
 */
#include "game/control/CharacterMotor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "game/control/ControlledCharacter.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {

// Translation, rotation and scale are multiplied in that order, so a point is scaled first, then
// turned, then moved.
glm::mat4 LocalToWorld(const engine::Transform& t) {
  glm::mat4 m = glm::translate(glm::mat4(1), t.position());
  m = m * glm::mat4_cast(t.rotation());
  return glm::scale(m, t.lossyScale());
}

// The fourth component is 1 so that the matrix's translation applies to the point.
Vec3 Apply(const glm::mat4& m, Vec3 p) { return Vec3(m * glm::vec4(p, 1)); }

// A target vector of almost no length yields zero instead of a division by nearly zero.
Vec3 ProjectOnto(Vec3 v, Vec3 onto) {
  float len2 = glm::dot(onto, onto);
  return len2 > 1e-12f ? onto * (glm::dot(v, onto) / len2) : Vec3(0);
}

// Turns unit direction `from` toward `to` by the fraction t of the angle between them.
Vec3 Slerp(Vec3 from, Vec3 to, float t) {
  from = math::Normalized(from);
  to = math::Normalized(to);
  // Without a target direction, such as a zero ground normal, the starting direction stands.
  if (to == Vec3(0)) return from;
  // Rounding can push the dot product of two unit vectors just past 1, where acos would return
  // NaN.
  float angle = std::acos(std::clamp(glm::dot(from, to), -1.f, 1.f));
  // Below this angle the sine used as a divisor is close to zero, so a straight blend replaces the
  // arc.
  if (angle < 1e-4f) return math::Normalized(from + (to - from) * t);
  float s = std::sin(angle);
  return from * (std::sin((1 - t) * angle) / s) + to * (std::sin(t * angle) / s);
}

bool IsZero(Vec3 v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// These two modes add the platform's velocity to the character's own when it leaves the ground.
// PermaLocked instead keeps riding the platform through MoveWithPlatform.
bool TransfersPlatformVelocity(MovementTransferOnJump t) {
  return t == MovementTransferOnJump::InitTransfer || t == MovementTransferOnJump::PermaTransfer;
}

}  // namespace

void CharacterMotor::OnCreate() {
  controller = gameObject().GetComponent<engine::CharacterController>();
  character = gameObject().GetComponent<ControlledCharacter>();
}

// ---- Platform tracking and the motor step ----

void CharacterMotor::OnPhysicsStep() {
  if (!useFixedUpdate) return;
  float dt = engine::Time::deltaTime();
  if (movingPlatform.enabled) {
    if (engine::GameObject* platform = movingPlatform.activePlatform.get()) {
      glm::mat4 now = LocalToWorld(platform->transform());
      // Speed is measured at the point where the character stands, so a turning platform counts
      // too: 0.1 units in a 0.02 step gives 5 per second. A platform adopted in the last step is
      // skipped once and gets its first speed on the following step.
      if (!movingPlatform.newPlatform && dt > 0) {
        movingPlatform.platformVelocity =
            (Apply(now, movingPlatform.activeLocalPoint) - Apply(movingPlatform.lastMatrix, movingPlatform.activeLocalPoint)) / dt;
      }
      movingPlatform.lastMatrix = now;
      movingPlatform.newPlatform = false;
    } else {
      movingPlatform.platformVelocity = Vec3(0);
    }
  }
  UpdateFunction();
}

// Only one side should simulate a character: the server for server-controlled ones, otherwise the
// peer whose local player it is. A missing or inactive controller stops the motor altogether.
bool CharacterMotor::DrivenHere() const {
  engine::CharacterController* c = controller.get();
  if (!c || !c->isActiveAndEnabled()) return false;
  return (IsServerControl && ServerHere()) || (character && character->IsLocalPlayers());
}

// The AI's motor runs where the AI thinks: on the server, or on a device playing offline. A
// client's copy of a zombie follows the server's pose instead of falling on its own.
bool CharacterMotor::ServerHere() const {
  const auto* identity = gameObject().GetComponentInParent<engine::net::NetworkIdentity>();
  // An object with no identity, or one that is not spawned, counts as offline and is simulated
  // here.
  return !identity || !identity->spawned() || identity->isServer();
}

void CharacterMotor::UpdateFunction() {
  // Parts added after the motor (a template lists them in any order) are found on first use.
  if (!character) character = gameObject().GetComponent<ControlledCharacter>();
  if (!controller) controller = gameObject().GetComponent<engine::CharacterController>();
  // The intended velocity lives in this local until the move is done. movement.velocity must keep
  // the previous step's result meanwhile, because the gravity step still reads its vertical part.
  Vec3 velocity = movement.velocity;
  if (!DrivenHere()) return;
  engine::CharacterController& c = *controller;
  engine::Transform& tr = transform();
  float dt = engine::Time::deltaTime();
  // The achieved velocity is a distance divided by dt, so a step without time must end here.
  if (dt <= 0) return;

  velocity = ApplyInputVelocityChange(velocity);
  velocity = ApplyGravityAndJumping(velocity);

  if (MoveWithPlatform()) {
    engine::Transform& platform = movingPlatform.activePlatform->transform();
    // The saved local point, put through the platform's present pose, shows where the platform has
    // taken it; subtracting the saved world point gives the distance to carry the character.
    Vec3 moveDistance = Apply(LocalToWorld(platform), movingPlatform.activeLocalPoint) - movingPlatform.activeGlobalPoint;
    if (!IsZero(moveDistance)) c.Move(moveDistance);
    engine::Quat newGlobalRotation = platform.rotation() * movingPlatform.activeLocalRotation;
    engine::Quat rotationDiff = newGlobalRotation * glm::inverse(movingPlatform.activeGlobalRotation);
    // Only the turn about the vertical axis is passed on, so a tilting platform does not tip the
    // character over.
    float yaw = math::EulerAngles(rotationDiff).y;
    if (yaw != 0) tr.Rotate(Vec3(0, yaw, 0));
  }

  // Taken after the platform carry, so that the ride is not counted as the character's own
  // velocity.
  Vec3 lastPosition = tr.position();
  Vec3 offset = velocity * dt;
  // A grounded character is pressed down by at least the step height, or by its sideways distance
  // if that is longer, to stay in contact on stairs and downhill. At 6 units per second and dt
  // 0.02 it travels 0.12, so a stepOffset of 0.3 wins.
  float pushDownOffset = std::max(c.stepOffset, glm::length(Vec3(offset.x, 0, offset.z)));
  if (grounded) offset.y -= pushDownOffset;

  if (climb) {
    // Climb has already raised the transform itself, so the move adds nothing vertical.
    offset.y = 0;
    // Backing off a ladder in mid-air goes straight down it, not away from it.
    if (glm::dot(tr.forward(), math::Normalized(velocity)) < 0 && !ongroundtest) offset.x = offset.z = 0;
  }

  movingPlatform.hitPlatform = {};
  // Zero stands for no ground touched. The collision callback replaces it with the most upright
  // contact of the move.
  groundNormal = Vec3(0);
  VelocityDirection = offset;
  movement.collisionFlags = c.Move(offset);
  // The callback compares the next step's contact with this point and normal.
  movement.lastHitPoint = movement.hitPoint;
  lastGroundNormal = groundNormal;

  // Whatever object the character stands on becomes its platform, even a still floor, whose speed
  // simply measures as zero. Storing its pose now and raising newPlatform prevents a speed being
  // computed from the old platform's matrix.
  if (movingPlatform.enabled && movingPlatform.hitPlatform && movingPlatform.hitPlatform != movingPlatform.activePlatform) {
    movingPlatform.activePlatform = movingPlatform.hitPlatform;
    movingPlatform.lastMatrix = LocalToWorld(movingPlatform.activePlatform->transform());
    movingPlatform.newPlatform = true;
  }

  // The velocity the move really achieved, never more than was asked for sideways.
  Vec3 oldHVelocity(velocity.x, 0, velocity.z);
  movement.velocity = (tr.position() - lastPosition) / dt;
  Vec3 newHVelocity(movement.velocity.x, 0, movement.velocity.z);
  // With no sideways motion asked for, any sideways drift from the collision is dropped; this also
  // avoids dividing by zero below.
  if (IsZero(oldHVelocity)) {
    movement.velocity = Vec3(0, movement.velocity.y, 0);
  } else {
    // The share of the asked motion that was achieved: asking for (6, 0, 0) and getting (3, 0, 2)
    // gives 18 / 36 = 0.5, so (3, 0, 0) is kept. Clamping stops a collision from speeding the
    // character up or reversing it.
    float projected = glm::dot(newHVelocity, oldHVelocity) / glm::dot(oldHVelocity, oldHVelocity);
    movement.velocity = oldHVelocity * math::Clamp01(projected) + movement.velocity.y * math::kUp;
  }
  if (movement.velocity.y < velocity.y - 0.001f) {
    if (movement.velocity.y < 0) {
      movement.velocity.y = velocity.y;  // pushed down onto the ground: not a real fall
    } else {
      jumping.holdingJumpButton = false;  // blocked on the way up: a ceiling ends the jump
    }
  }

  // Nearly any upward-facing surface counts as ground; TooSteep decides separately whether the
  // character slides on it.
  bool groundTest = groundNormal.y > 0.01f;
  if (grounded && !groundTest) {
    grounded = false;
    if (movingPlatform.enabled && TransfersPlatformVelocity(movingPlatform.movementTransfer)) {
      // frameVelocity remembers the platform's speed through the air for PermaTransfer, until the
      // next ground contact clears it.
      movement.frameVelocity = movingPlatform.platformVelocity;
      movement.velocity += movingPlatform.platformVelocity;
    }
    SendMessage("OnFall");
    tr.SetPosition(tr.position() + pushDownOffset * math::kUp);  // walked off an edge: undo the push-down
  } else if (!grounded && groundTest) {
    grounded = true;
    jumping.jumping = false;
    // This comes after the platform was adopted above, because the routine looks at newPlatform to
    // decide whether to wait.
    StartRoutine(SubtractNewPlatformVelocity());
    SendMessage("OnLand");
  }

  // Recorded after all movement of this step, so the next step sees only what the platform did in
  // between.
  if (MoveWithPlatform()) {
    engine::Transform& platform = movingPlatform.activePlatform->transform();
    // The centre of the capsule's lower sphere: with centre 1, height 2 and radius 0.5 it lies 0.5
    // above the object's position.
    movingPlatform.activeGlobalPoint = tr.position() + math::kUp * (c.center.y - c.height * 0.5f + c.radius);
    movingPlatform.activeLocalPoint = Apply(glm::inverse(LocalToWorld(platform)), movingPlatform.activeGlobalPoint);
    movingPlatform.activeGlobalRotation = tr.rotation();
    movingPlatform.activeLocalRotation = glm::inverse(platform.rotation()) * movingPlatform.activeGlobalRotation;
  }

  // Climbing lasts for one step, so Climb has to be called again for each step spent on a ladder.
  climb = false;
  ongroundtest = false;
  OjectVelocity = c.velocity();
}

// ---- Input velocity ----

Vec3 CharacterMotor::ApplyInputVelocityChange(Vec3 velocity) {
  // Without control the input counts as zero. A grounded character then brakes within its
  // acceleration limit, while an airborne one keeps its sideways velocity.
  if (!canControl) inputMoveDirection = Vec3(0);
  float dt = engine::Time::deltaTime();

  Vec3 desiredVelocity;
  if (grounded && TooSteep()) {
    // On a slope that is too steep the character is driven downhill, and input only bends that.
    // Input straight downhill with speedControl 0.4 and slidingSpeed 15 gives (1 + 0.4) x 15 = 21.
    Vec3 downhill = math::Normalized(Vec3(groundNormal.x, 0, groundNormal.z));
    Vec3 projectedMoveDir = ProjectOnto(inputMoveDirection, downhill);
    desiredVelocity = downhill + projectedMoveDir * sliding.speedControl +
                      (inputMoveDirection - projectedMoveDir) * sliding.sidewaysControl;
    desiredVelocity *= sliding.slidingSpeed;
  } else {
    desiredVelocity = GetDesiredHorizontalVelocity();
  }

  if (movingPlatform.enabled && movingPlatform.movementTransfer == MovementTransferOnJump::PermaTransfer) {
    desiredVelocity += movement.frameVelocity * 10.f;
    desiredVelocity.y = 0;
  }

  if (grounded) {
    desiredVelocity = AdjustGroundVelocityToNormal(desiredVelocity, groundNormal);
  } else {
    // Falling speed must not use up the acceleration limit below. The gravity step takes the
    // vertical part from movement.velocity again.
    velocity.y = 0;
  }

  // The largest change in one step: an acceleration of 30 with dt 0.02 allows 0.6, so going from
  // rest to 6 takes ten steps.
  float maxVelocityChange = GetMaxAcceleration(grounded) * dt;
  Vec3 velocityChangeVector = desiredVelocity - velocity;
  if (glm::dot(velocityChangeVector, velocityChangeVector) > maxVelocityChange * maxVelocityChange)
    velocityChangeVector = math::Normalized(velocityChangeVector) * maxVelocityChange;
  if (grounded || canControl) velocity += velocityChangeVector;
  // Following a slope uphill gives an upward velocity, which is removed here; the rise is left to
  // the controller's collision with the slope.
  if (grounded) velocity.y = std::min(velocity.y, 0.f);
  return velocity;
}

// The input is turned into local space because the speed limits depend on facing, then the scaled
// result is turned back into world space.
Vec3 CharacterMotor::GetDesiredHorizontalVelocity() const {
  const engine::Transform& tr = transform();
  Vec3 desiredLocalDirection = tr.InverseTransformDirection(inputMoveDirection);
  float maxSpeed = MaxSpeedInDirection(desiredLocalDirection);
  if (grounded) {
    // The vertical part of a unit velocity is the sine of its slope, so 0.5 means 30 degrees
    // uphill and negative values mean downhill.
    float rise = std::clamp(math::Normalized(movement.velocity).y, -1.f, 1.f);
    float movementSlopeAngle = std::asin(rise) * math::kRad2Deg;
    maxSpeed *= slopeSpeedMultiplier.Evaluate(movementSlopeAngle);
  }
  return tr.TransformDirection(desiredLocalDirection * maxSpeed);
}

// Tilts a horizontal velocity into the ground plane without changing its heading or speed. For (0,
// 0, 4) and normal (0, 0.8, -0.6), the cross products give the direction (0, 0.6, 0.8), so the
// result is (0, 2.4, 3.2).
Vec3 CharacterMotor::AdjustGroundVelocityToNormal(Vec3 hVelocity, Vec3 normal) const {
  Vec3 sideways = glm::cross(math::kUp, hVelocity);
  return math::Normalized(glm::cross(sideways, normal)) * glm::length(hVelocity);
}

// The limits form an ellipse with the sideways speed on one axis and the forward or backward speed
// on the other. With boostMults 1, forward 6 and sideways 3, straight ahead gives 6, sideways 3
// and an even diagonal about 3.8. Both maxSidewaysSpeed and the forward or backward limit act as
// divisors and must not be zero.
float CharacterMotor::MaxSpeedInDirection(Vec3 desiredMovementDirection) const {
  if (IsZero(desiredMovementDirection)) return 0;
  float b = boostMults;
  float forwardLimit = desiredMovementDirection.z > 0 ? maxForwardSpeed : maxBackwardsSpeed;
  float zAxisEllipseMultiplier = (forwardLimit * b / maxSidewaysSpeed) * b;
  Vec3 temp = math::Normalized(Vec3(desiredMovementDirection.x, 0, desiredMovementDirection.z / zAxisEllipseMultiplier));
  return glm::length(Vec3(temp.x, 0, temp.z * zAxisEllipseMultiplier)) * maxSidewaysSpeed * b;
}

// ---- Gravity and jumping ----

Vec3 CharacterMotor::ApplyGravityAndJumping(Vec3 velocity) {
  // Returning here skips jumping as well as gravity, so a jump cannot start while climbing.
  if (climb) return velocity;
  float dt = engine::Time::deltaTime();
  float now = engine::Time::time();

  if (!inputJump || !canControl) {
    jumping.holdingJumpButton = false;
    // A negative time means that no press is waiting.
    jumping.lastButtonDownTime = -100;
  }
  // Only the start of a press is timed, since the value stays positive while the button is held.
  // Holding it therefore does not keep renewing the request.
  if (inputJump && jumping.lastButtonDownTime < 0 && canControl) jumping.lastButtonDownTime = now;

  if (grounded) {
    velocity.y = std::min(0.f, velocity.y) - gravity * dt;
  } else {
    // The fall continues from last step's achieved vertical speed, because the input step has
    // zeroed the one passed in.
    velocity.y = movement.velocity.y - 2 * gravity * dt;
    // The hold window is extraHeight divided by the take-off speed: base height 1 and gravity 10
    // give about 4.47, so an extra height of 2 lasts about 0.45 seconds.
    if (jumping.jumping && jumping.holdingJumpButton &&
        now < jumping.lastStartTime + jumping.extraHeight / CalculateJumpVerticalSpeed(jumping.baseHeight)) {
      velocity += jumping.jumpDir * gravity * dt;  // holding the button halves the pull for a while
    }
    velocity.y = std::max(velocity.y, -maxFallSpeed);
  }

  if (grounded) {
    // A press made shortly before landing still counts: pressed at 10.0, it makes the character
    // jump if it is grounded by 10.1, but not by 10.3.
    if (jumping.enabled && canControl && now - jumping.lastButtonDownTime < 0.2f) {
      grounded = false;
      jumping.jumping = true;
      jumping.lastStartTime = now;
      jumping.lastButtonDownTime = -100;
      jumping.holdingJumpButton = true;
      // A lean of 0 jumps straight up and 1 jumps along the ground normal, with separate amounts
      // for ordinary and steep ground.
      float lean = math::Clamp01(TooSteep() ? jumping.steepPerpAmount : jumping.perpAmount);
      jumping.jumpDir = Slerp(math::kUp, groundNormal, lean);
      // The gravity added above is cleared so that it does not weaken the take-off.
      velocity.y = 0;
      velocity += jumping.jumpDir * CalculateJumpVerticalSpeed(jumping.baseHeight);
      if (movingPlatform.enabled && TransfersPlatformVelocity(movingPlatform.movementTransfer)) {
        movement.frameVelocity = movingPlatform.platformVelocity;
        velocity += movingPlatform.platformVelocity;
      }
      SendMessage("OnJump");
    } else {
      jumping.holdingJumpButton = false;
    }
  }
  return velocity;
}

// The speed that reaches the height against a pull of gravity, from v² = 2gh. A negative product
// is held at zero, because its square root would be NaN.
float CharacterMotor::CalculateJumpVerticalSpeed(float targetJumpHeight) const {
  return std::sqrt(std::max(0.f, 2 * targetJumpHeight * gravity));
}

// ---- Ground contacts ----

void CharacterMotor::OnControllerColliderHit(const engine::ControllerColliderHit& hit) {
  // Only contacts met while moving down that face upwards count as ground, and among those the
  // most upright one wins whatever order they arrive in.
  if (hit.normal.y > 0 && hit.normal.y > groundNormal.y && hit.moveDirection.y < 0) {
    Vec3 fromLast = hit.point - movement.lastHitPoint;
    // A contact within about 0.03 units of the previous one keeps the previous normal, which
    // steadies the ground while standing still. With no previous normal, the new one is taken.
    if (glm::dot(fromLast, fromLast) > 0.001f || IsZero(lastGroundNormal)) {
      groundNormal = hit.normal;
    } else {
      groundNormal = lastGroundNormal;
    }
    movingPlatform.hitPlatform = hit.collider ? &hit.collider->gameObject() : nullptr;
    movement.hitPoint = hit.point;
    movement.frameVelocity = Vec3(0);
    ongroundtest = true;
  }
}

// ---- The platform-velocity routine ----

// After landing on a moving platform the motor rides it by moving with it, so the platform's
// velocity must leave the character's own once the riding has taken over.
engine::Routine CharacterMotor::SubtractNewPlatformVelocity() {
  if (!movingPlatform.enabled || !TransfersPlatformVelocity(movingPlatform.movementTransfer)) co_return;
  if (movingPlatform.newPlatform) {
    // The platform is remembered so that the extra wait below happens only if the character is
    // still standing on it.
    engine::Ref<engine::GameObject> platform = movingPlatform.activePlatform;
    // A newly adopted platform has no measured speed in its first step, so two steps are waited
    // out before that speed is subtracted.
    co_await engine::PhysicsStep();
    co_await engine::PhysicsStep();
    if (grounded && platform == movingPlatform.activePlatform) co_await engine::NextFrame();
  }
  movement.velocity -= movingPlatform.platformVelocity;
}

// ---- Operations and queries ----

void CharacterMotor::Climb(float speed) {
  // The flag makes the next motor step skip gravity and vertical movement, while the lift is
  // written straight to the transform and not through the controller's Move.
  climb = true;
  engine::Transform& t = controller ? controller->transform() : transform();
  t.SetPosition(t.position() + math::kUp * (speed * engine::Time::deltaTime()));
}

void CharacterMotor::SetVelocity(Vec3 velocity) {
  // While grounded, the motor would cap upward velocity at zero, so the character must count as
  // airborne for an upward launch to survive.
  grounded = false;
  movement.velocity = velocity;
  movement.frameVelocity = Vec3(0);
  SendMessage("OnExternalVelocity", {}, engine::SendMode::RequireReceiver);
}

// The vertical part of a unit normal is the cosine of the slope, so a limit of 45 degrees means
// about 0.707, and a slope exactly at the limit is too steep. A zero normal also passes as too
// steep, which is why callers check grounded first.
bool CharacterMotor::TooSteep() const {
  float slopeLimit = controller ? controller->slopeLimit : 45.f;
  return groundNormal.y <= std::cos(slopeLimit * math::kDeg2Rad);
}

// PermaLocked keeps the character tied to its last platform in the air; the other modes ride only
// while grounded.
bool CharacterMotor::MoveWithPlatform() const {
  return movingPlatform.enabled &&
         (grounded || movingPlatform.movementTransfer == MovementTransferOnJump::PermaLocked) &&
         movingPlatform.activePlatform;
}

void CharacterMotor::Describe(engine::ClassBuilder<CharacterMotor>& c) {
  c.Field("canControl", &CharacterMotor::canControl);
  c.Field("boostMults", &CharacterMotor::boostMults);
  c.Field("maxForwardSpeed", &CharacterMotor::maxForwardSpeed);
  c.Field("maxSidewaysSpeed", &CharacterMotor::maxSidewaysSpeed);
  c.Field("maxBackwardsSpeed", &CharacterMotor::maxBackwardsSpeed);
  c.Field("slopeSpeedMultiplier", &CharacterMotor::slopeSpeedMultiplier);
  c.Field("maxGroundAcceleration", &CharacterMotor::maxGroundAcceleration);
  c.Field("maxAirAcceleration", &CharacterMotor::maxAirAcceleration);
  c.Field("gravity", &CharacterMotor::gravity);
  c.Field("maxFallSpeed", &CharacterMotor::maxFallSpeed);
  c.Field("IsServerControl", &CharacterMotor::IsServerControl);
  c.Field("grounded", &CharacterMotor::grounded);
  // The jumping, movingPlatform and sliding groups are structs, each read by its own FieldCodec
  // further down.
  c.Field("jumping", &CharacterMotor::jumping);
  c.Field("movingPlatform", &CharacterMotor::movingPlatform);
  c.Field("sliding", &CharacterMotor::sliding);
}

VANTOR_COMPONENT(CharacterMotor, engine::Component);

}  // namespace game

namespace engine {

namespace {

// Reads an object of named settings into a scratch copy, so a bad entry changes nothing.
template <class R>
using SettingReader = std::function<bool(const nlohmann::json&, R&, FieldContext&)>;

// Pairs a key with a reader for one member, hiding the member's type so that floats and bools fit
// in the same table. The member pointer is captured by value because the reader outlives this call
// in a static table.
template <class R, class M>
std::pair<std::string, SettingReader<R>> Setting(std::string name, M R::*member) {
  return {std::move(name), [member](const nlohmann::json& v, R& r, FieldContext& ctx) {
            return FieldCodec<M>::Read(v, r.*member, ctx);
          }};
}

// Keys that are absent keep the value already in out, so a template needs to name only what it
// changes.
template <class R>
bool ReadSettings(const nlohmann::json& value, R& out, FieldContext& ctx,
                  const std::vector<std::pair<std::string, SettingReader<R>>>& settings) {
  if (!value.is_object()) return ctx.Fail("expected an object of settings, found " + detail::JsonKind(value));
  R scratch = out;
  for (const auto& [key, v] : value.items()) {
    auto it = std::find_if(settings.begin(), settings.end(), [&key = key](const auto& s) { return s.first == key; });
    // A misspelt key is an error and is not passed over in silence.
    if (it == settings.end()) return ctx.Fail("unknown setting \"" + key + "\"");
    // The key is put in front of the inner error, so the message says which setting failed.
    if (!it->second(v, scratch, ctx)) return ctx.Fail(key + ": " + ctx.error());
  }
  out = scratch;
  return true;
}

}  // namespace

bool FieldCodec<game::CharacterMotorJumping>::Read(const nlohmann::json& value, game::CharacterMotorJumping& out,
                                                   FieldContext& ctx) {
  using J = game::CharacterMotorJumping;
  // Built on the first call and then shared by every later read.
  static const std::vector<std::pair<std::string, SettingReader<J>>> settings = {
      Setting("enabled", &J::enabled),       Setting("baseHeight", &J::baseHeight),
      Setting("extraHeight", &J::extraHeight), Setting("perpAmount", &J::perpAmount),
      Setting("steepPerpAmount", &J::steepPerpAmount),
  };
  return ReadSettings(value, out, ctx, settings);
}

bool FieldCodec<game::CharacterMotorMovingPlatform>::Read(const nlohmann::json& value,
                                                          game::CharacterMotorMovingPlatform& out, FieldContext& ctx) {
  using P = game::CharacterMotorMovingPlatform;
  // Only these two settings can be given; the tracked poses and points belong to the motor and are
  // refused as unknown keys.
  static const std::vector<std::pair<std::string, SettingReader<P>>> settings = {
      Setting("enabled", &P::enabled),
      {"movementTransfer", [](const nlohmann::json& v, P& p, FieldContext& c) {
         int transfer = 0;
         if (!FieldCodec<int>::Read(v, transfer, c)) return false;
         // The range is checked before the cast, so a value such as 7 fails and leaves the mode as
         // it was.
         if (transfer < 0 || transfer > 3) return c.Fail("expected 0 to 3");
         p.movementTransfer = static_cast<game::MovementTransferOnJump>(transfer);
         return true;
       }},
  };
  return ReadSettings(value, out, ctx, settings);
}

bool FieldCodec<game::CharacterMotorSliding>::Read(const nlohmann::json& value, game::CharacterMotorSliding& out,
                                                   FieldContext& ctx) {
  using S = game::CharacterMotorSliding;
  // The names in this table are the accepted JSON keys, so renaming one makes data that uses the
  // old name fail to read.
  static const std::vector<std::pair<std::string, SettingReader<S>>> settings = {
      Setting("enabled", &S::enabled), Setting("slidingSpeed", &S::slidingSpeed),
      Setting("sidewaysControl", &S::sidewaysControl), Setting("speedControl", &S::speedControl),
  };
  return ReadSettings(value, out, ctx, settings);
}

}  // namespace engine
