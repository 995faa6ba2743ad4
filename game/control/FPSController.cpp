/*
 * Turns a player's input into looking, walking, driving and item use. OnStart finds the
 * collaborators on the same object, and OnUpdate then turns the view each frame while the pointer
 * is locked and the character is the local player's. The remaining calls come from outside and are
 * passed on: movement to the character or, when seated, to the vehicle, jumps and climbing to the
 * motor, triggers to the held item. Collaborators may be absent, and a call that needs a missing
 * one does nothing.
 */
#include "game/control/FPSController.h"

#include <algorithm>
#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/control/CharacterMotor.h"
#include "game/control/ControlledCharacter.h"
#include "game/control/DriverSeat.h"
#include "game/control/FPSCamera.h"
#include "game/control/MouseLock.h"
#include "game/control/PlayerView.h"

namespace game {

using engine::Vec2;
using engine::Vec3;
namespace math = engine::math;

void FPSController::OnStart() {
  engine::GameObject& self = gameObject();
  character = self.GetComponent<ControlledCharacter>();
  Driver = self.GetComponent<DriverSeat>();
  PlayerView* view = self.GetComponent<PlayerView>();
  // An authored camera wins. Only without one are the camera and the view part both taken from the
  // PlayerView.
  if (!FPSCamera && view && view->FPScamera) {
    FPSCamera = view->FPScamera->MainCamera;
    FPSViewPart = &view->FPScamera->gameObject();
  }
  motor = self.GetComponent<CharacterMotor>();
  if (auto* body = self.GetComponent<engine::Rigidbody>()) body->SetAngularVelocity(Vec3(0));
  originalRotation = transform().localRotation();
  // The view keeps its own authored tilt; the body's spawn yaw is already above it.
  if (FPSViewPart) viewOriginalRotation = FPSViewPart->transform().localRotation();
  // fovTemp keeps the unzoomed angle for good: Look returns to it after a zoom and measures the
  // zoom ratio against it.
  if (FPSCamera) fovTemp = fovTarget = FPSCamera->fieldOfView;
}

void FPSController::OnUpdate() {
  if (!MouseLock::MouseLocked() || !(character && character->IsLocalPlayers())) return;
  Look();
}

void FPSController::Look() {
  float dt = engine::Time::deltaTime();
  // Zoom: a narrower view turns slower by the same ratio.
  if (zooming) {
    // Zooming from 60 to 20 gives 20 / 60, a third of the normal turning speed. A zero base angle
    // would divide by zero, so it counts as no change.
    sensitivityXMult = sensitivityYMult = fovTemp != 0 ? fovTarget / fovTemp : 1;
  } else {
    fovTarget = fovTemp;
    sensitivityXMult = sensitivityYMult = 1;
  }
  // Half the remaining gap closes each frame, so a zoom from 60 to 20 passes through 40, 30 and
  // 25.
  if (FPSCamera) FPSCamera->fieldOfView = math::Lerp(FPSCamera->fieldOfView, fovTarget, 0.5f);

  // A boost fades back towards 1 by itself: at 2 with a frame of 0.02 s it drops to 1.98.
  if (motor) motor->boostMults += (1 - motor->boostMults) * dt;
  kickPower -= kickPower / 20.f;

  // The temp angles collect the mouse movement at once, and the shown angles follow them by the
  // share delayMouse, which smooths the view.
  rotationXtemp += mouseDirection.x * sensitivityX * sensitivityXMult;
  rotationYtemp += mouseDirection.y * sensitivityY * sensitivityYMult;
  rotationX = math::Lerp(rotationX, rotationXtemp, delayMouse);
  rotationY = math::Lerp(rotationY, rotationYtemp, delayMouse);
  // Both angles restart together after a full turn. If only the shown one did, it would chase the
  // old target round another whole turn.
  if (rotationX >= 360 || rotationX <= -360) rotationX = rotationXtemp = 0;
  rotationX = ClampAngle(rotationX, minimumX, maximumX);
  rotationY = ClampAngle(rotationY, minimumY, maximumY);
  // The target is limited too. Otherwise pushing on against the limit would pile up movement that
  // has to be undone before the view turns back.
  rotationYtemp = ClampAngle(rotationYtemp, minimumY, maximumY);

  engine::Quat yaw = math::AngleAxis(rotationX + kickPower.x, math::kUp);
  engine::Quat pitch = math::AngleAxis(rotationY + kickPower.y, -math::kRight);
  // With a separate view part only the view pitches and the body just yaws, which keeps the
  // character upright. Without one, the object itself takes both.
  if (FPSViewPart) {
    FPSViewPart->transform().SetLocalRotation(viewOriginalRotation * pitch);
    transform().SetLocalRotation(originalRotation * yaw);
  } else {
    transform().SetLocalRotation(originalRotation * yaw * pitch);
  }
}

float FPSController::ClampAngle(float angle, float min, float max) {
  // One full turn at most is taken off before clamping: 370 becomes 10 and -370 becomes -10.
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return std::clamp(angle, min, max);
}

void FPSController::Zoom(float zoom) {
  fovTarget = zoom;
  // Each call flips the state, so the second call ends the zoom whatever angle it passes, and Look
  // then restores fovTarget.
  zooming = !zooming;
}

void FPSController::HideGun(bool visible) {
  // The argument is the camera's new state: true turns it on, false turns it off.
  if (FPSCamera) FPSCamera->SetEnabled(visible);
}

void FPSController::Boost(float mult) {
  if (motor) motor->boostMults = mult;
}

void FPSController::Climb(float speed) {
  if (motor) motor->Climb(speed);
}

void FPSController::Jump(bool jump) {
  if (motor) motor->inputJump = jump;
}

void FPSController::Drive(Vec2 axis, bool jump) {
  if (DriverSeat* seat = Driver.get()) seat->Drive(axis, jump);
}

void FPSController::OutVehicle() {
  if (DriverSeat* seat = Driver.get()) seat->OutVehicle();
}

void FPSController::MoveCommand(Vec3 direction, bool jump) {
  // While seated, the motor's jump flag is left untouched and the jump button becomes the
  // vehicle's brake.
  if (!Driver || !Driver->IsSeated()) {
    Move(direction);
    if (motor) motor->inputJump = jump;
  } else {
    Drive(Vec2(direction.x, direction.z), jump);
  }
}

void FPSController::Move(Vec3 directionVector) {
  if (!character) return;
  // Stored before scaling, so readers of inputDirection see the raw stick and not the squared one.
  inputDirection = directionVector;
  float length = glm::length(directionVector);
  // Zero length would divide by zero, and a NaN or infinite stick would spread into the movement,
  // so both stand still instead.
  if (length > 0 && std::isfinite(length)) {
    // Finer control near the centre of a stick: half way is a quarter of the speed.
    float scaled = std::min(1.f, length);
    directionVector = directionVector / length * (scaled * scaled);
  } else {
    directionVector = Vec3(0);
  }
  const engine::Transform& view = FPSViewPart ? FPSViewPart->transform() : transform();
  // Only the view's yaw is used, so looking up or down neither slows the walk nor tilts it off the
  // ground.
  engine::Quat heading = math::Euler(0, view.eulerAngles().y, 0);
  character->MoveTo(heading * directionVector);
}

ItemInHand* FPSController::FPSItem() const {
  ControlledCharacter* held = character.get();
  return held ? held->HeldItem() : nullptr;
}

void FPSController::Trigger1(bool fire) {
  if (ItemInHand* item = FPSItem()) item->Trigger(fire);
}

void FPSController::Trigger2(bool fire) {
  if (ItemInHand* item = FPSItem()) item->Trigger2(fire);
}

void FPSController::Reload() {
  if (ItemInHand* item = FPSItem()) item->Reload();
}

void FPSController::ViewRay(Vec3& origin, Vec3& direction) const {
  const engine::Transform* view = &transform();
  // The camera comes first, so that the ray starts where the player looks from; the view part and
  // then the body stand in for it.
  if (FPSCamera) {
    view = &FPSCamera->transform();
  } else if (FPSViewPart) {
    view = &FPSViewPart->transform();
  }
  origin = view->position();
  direction = view->forward();
}

void FPSController::Interactive() {
  Vec3 origin, direction;
  ViewRay(origin, direction);
  if (ControlledCharacter* c = character.get()) c->Interactive(origin, direction);
}

void FPSController::Checking() {
  Vec3 origin, direction;
  ViewRay(origin, direction);
  if (ControlledCharacter* c = character.get()) c->Checking(origin, direction);
}

void FPSController::Describe(engine::ClassBuilder<FPSController>& c) {
  c.Field("FPSViewPart", &FPSController::FPSViewPart);
  c.Field("FPSCamera", &FPSController::FPSCamera);
  c.Field("sensitivityX", &FPSController::sensitivityX);
  c.Field("sensitivityY", &FPSController::sensitivityY);
  c.Field("minimumX", &FPSController::minimumX);
  c.Field("maximumX", &FPSController::maximumX);
  c.Field("minimumY", &FPSController::minimumY);
  c.Field("maximumY", &FPSController::maximumY);
  c.Field("delayMouse", &FPSController::delayMouse);
}

VANTOR_COMPONENT(FPSController, engine::Component);

}  // namespace game
