/*
 * Accumulates look input into target angles, eases the shown angles toward them, and rebuilds the
 * local rotation from the one stored at start. Holdbreath and Stun only set values that OnUpdate
 * works off over the following frames. All easing is per frame, not scaled by elapsed time.
 */
#include "game/control/MouseLooking.h"

#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "game/control/FPSController.h"

namespace game {

namespace math = engine::math;

void MouseLooking::OnStart() {
  if (auto* body = gameObject().GetComponent<engine::Rigidbody>()) body->SetAngularVelocity(engine::Vec3(0));
  originalRotation = transform().localRotation();
}

void MouseLooking::OnUpdate() {
  sensitivityY = sensitivityX;
  // Loses a twentieth each frame: a kick of 10 becomes 9.5, then 9.025.
  stunY -= stunY / 20;
  if (Noise) {
    float now = engine::Time::time();
    int r1 = engine::Random::Range(-10, 10);
    int r2 = engine::Random::Range(-10, 10);
    noisedeltaX += (noiseX * std::cos(now) * r1 / 5 - noisedeltaX) / 100;
    noisedeltaY += (noiseY * std::sin(now) * r2 / 5 - noisedeltaY) / 100;
  } else {
    noisedeltaX = noisedeltaY = 0;
  }
  rotationXtemp += engine::Input::GetAxis("Mouse X") * sensitivityX + noisedeltaX * breathHolderVal;
  rotationYtemp += engine::Input::GetAxis("Mouse Y") * sensitivityY + noisedeltaY * breathHolderVal;
  // An authored delay under 1 would overshoot (0 would divide by zero): at least no smoothing.
  float delay = delayMouse >= 1 ? delayMouse : 1;
  // With a delay of 3, a target of 30 gives 10 in the first frame and about 16.7 in the second.
  rotationX += (rotationXtemp - rotationX) / delay;
  rotationY += (rotationYtemp - rotationY) / delay;
  // Both values reset together; otherwise the smoothed yaw would chase the old target back through
  // a full turn.
  if (rotationX >= 360 || rotationX <= -360) rotationX = rotationXtemp = 0;
  rotationX = FPSController::ClampAngle(rotationX, minimumX, maximumX);
  rotationY = FPSController::ClampAngle(rotationY, minimumY, maximumY);
  // The target is clamped too, so pushing past a limit stores no excess that must be unwound
  // first.
  rotationYtemp = FPSController::ClampAngle(rotationYtemp, minimumY, maximumY);
  engine::Quat yaw = math::AngleAxis(rotationX, math::kUp);
  // The kick is added after clamping, so it can pass the pitch limits and leaves rotationY
  // untouched.
  engine::Quat pitch = math::AngleAxis(rotationY + stunY, -math::kRight);
  transform().SetLocalRotation(originalRotation * yaw * pitch);
  breathHolderVal += (breathHolderValtarget - breathHolderVal) / 10;
}

void MouseLooking::Describe(engine::ClassBuilder<MouseLooking>& c) {
  c.Field("sensitivityX", &MouseLooking::sensitivityX);
  c.Field("sensitivityY", &MouseLooking::sensitivityY);
  c.Field("minimumX", &MouseLooking::minimumX);
  c.Field("maximumX", &MouseLooking::maximumX);
  c.Field("minimumY", &MouseLooking::minimumY);
  c.Field("maximumY", &MouseLooking::maximumY);
  c.Field("delayMouse", &MouseLooking::delayMouse);
  c.Field("noiseX", &MouseLooking::noiseX);
  c.Field("noiseY", &MouseLooking::noiseY);
  c.Field("Noise", &MouseLooking::Noise);
  c.Message("Holdbreath", &MouseLooking::Holdbreath);
  c.Message("Stun", &MouseLooking::Stun);
}

VANTOR_COMPONENT(MouseLooking, engine::Component);

}  // namespace game
