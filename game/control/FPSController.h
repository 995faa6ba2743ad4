#pragma once
// FPSController: the local player's hands on its character. It turns move input into the
// character's movement (or into driving while seated in a vehicle), look input into yaw of the
// body and pitch of the view with zoom, recoil kick and smoothing, and buttons into the held
// item's actions and the interaction and look-at rays.
//
// The look runs each frame only while MouseLock::MouseLocked() and for this peer's own
// character; the rest is called by FPSInputController (players) or by anything else that wants
// to drive the character like a player.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/control/ControlledCharacter.h"
#include "game/control/DriverSeat.h"
#include "game/control/ItemInHand.h"

namespace engine {
class Camera;
}

namespace game {

class CharacterMotor;

class FPSController : public engine::Component {
 public:
  engine::Ref<ControlledCharacter> character;  // found at start
  engine::Ref<CharacterMotor> motor;       // found at start
  engine::Vec3 inputDirection{0};          // last raw move input: x sideways, z forward
  engine::Ref<engine::GameObject> FPSViewPart;  // pitches with the look; the body only yaws
  engine::Ref<engine::Camera> FPSCamera;
  float sensitivityXMult = 1;  // recomputed each frame from the zoom
  float sensitivityYMult = 1;
  float sensitivityX = 15;     // degrees per unit of look input
  float sensitivityY = 15;
  float minimumX = -360;
  float maximumX = 360;
  float minimumY = -60;
  float maximumY = 60;
  float delayMouse = 0.5f;     // look smoothing: the share of the way to the target taken each frame
  bool zooming = false;
  // The character's vehicle seat, found at start; absent on foot-only characters.
  engine::Ref<DriverSeat> Driver;

  void Zoom(float zoom);
  void Kick(engine::Vec2 power) { kickPower = power; }
  void Stun(float val) { kickPower.y = val; }
  void HideGun(bool visible);
  void Boost(float mult);
  void Climb(float speed);
  void Jump(bool jump);
  // What the input controller calls each frame; overridable, so a kind of controller (or a
  // test) can add to them.
  virtual void Aim(engine::Vec2 direction) { mouseDirection = direction; }
  void Drive(engine::Vec2 axis, bool jump);
  virtual void OutVehicle();
  virtual void MoveCommand(engine::Vec3 direction, bool jump);
  void Move(engine::Vec3 directionVector);
  // The character's held first-person item, or nullptr.
  ItemInHand* FPSItem() const;
  virtual void Trigger1(bool fire);
  virtual void Trigger2(bool fire);
  virtual void Reload();
  virtual void Interactive();
  virtual void Checking();
  static float ClampAngle(float angle, float min, float max);

  // The look state, for the HUD and tests.
  float rotationYaw() const { return rotationX; }
  float rotationPitch() const { return rotationY; }
  engine::Vec2 kick() const { return kickPower; }
  float normalFieldOfView() const { return fovTemp; }

  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<FPSController>& c);

 private:
  engine::Vec2 mouseDirection{0};
  float rotationX = 0, rotationY = 0;
  float rotationXtemp = 0, rotationYtemp = 0;
  engine::Quat originalRotation{1, 0, 0, 0};
  engine::Quat viewOriginalRotation{1, 0, 0, 0};
  engine::Vec2 kickPower{0};
  float fovTemp = 40;
  float fovTarget = 40;

  void Look();
  // Where the interaction and look-at rays start and point: the first-person camera's view.
  void ViewRay(engine::Vec3& origin, engine::Vec3& direction) const;
};

}  // namespace game
