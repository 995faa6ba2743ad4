#pragma once
// MouseLooking: a stand-alone look for cameras other than the player's (a scope, a turret, a
// menu backdrop): turns its object with the look axes, smoothed, with an optional breathing sway
// (Noise) that Holdbreath damps, and a stun kick on the pitch that fades.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class MouseLooking : public engine::Component {
 public:
  float sensitivityX = 15;
  float sensitivityY = 15;
  float minimumX = -360;
  float maximumX = 360;
  float minimumY = -60;
  float maximumY = 60;
  float delayMouse = 3;  // the look covers 1 / delayMouse of the way to its target each frame
  float noiseX = 0.1f;
  float noiseY = 0.1f;
  bool Noise = false;

  void Holdbreath(float val) { breathHolderValtarget = val; }
  void Stun(float val) { stunY = val; }

  float rotationYaw() const { return rotationX; }
  float rotationPitch() const { return rotationY; }

  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<MouseLooking>& c);

 private:
  float rotationX = 0, rotationY = 0;
  float rotationXtemp = 0, rotationYtemp = 0;
  engine::Quat originalRotation{1, 0, 0, 0};
  float noisedeltaX = 0, noisedeltaY = 0;
  float stunY = 0;
  float breathHolderValtarget = 1;
  float breathHolderVal = 1;
};

}  // namespace game
