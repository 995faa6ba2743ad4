#include "game/control/FPSInputController.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "game/control/CharacterMotor.h"
#include "game/control/ControlledCharacter.h"
#include "game/control/FPSController.h"
#include "game/control/MouseLock.h"

namespace game {

using engine::Input;
using engine::KeyCode;

void FPSInputController::OnStart() { controller = gameObject().GetComponent<FPSController>(); }

void FPSInputController::OnUpdate() {
  if (!controller) controller = gameObject().GetComponent<FPSController>();
  FPSController* fps = controller.get();
  if (!fps) return;
  ControlledCharacter* character = fps->character ? fps->character.get() : gameObject().GetComponent<ControlledCharacter>();
  if (!character || !character->IsLocalPlayerCharacter()) return;

  // The pointer locks when this character first turns out to be the local player's, not when
  // any copy of a player is created: a remote player joining must not grab this player's mouse.
  if (!lockedForPlayer_) {
    lockedForPlayer_ = true;
    MouseLock::SetMouseLocked(true);
  }

  fps->MoveCommand(engine::Vec3(Input::GetAxis("Horizontal"), 0, Input::GetAxis("Vertical")), Input::GetButton("Jump"));

  bool interact = Input::GetKeyDown(KeyCode::F) || Input::GetButtonDown("Interact");
  if (interact) fps->OutVehicle();

  if (Input::GetKey(KeyCode::LeftShift) || Input::GetButton("Sprint")) {
    if (fps->motor) fps->motor->boostMults = kSprintBoost;
  }

  if (MouseLock::MouseLocked()) {
    fps->Aim(engine::Vec2(Input::GetAxis("Mouse X"), Input::GetAxis("Mouse Y")));
    fps->Trigger1(Input::GetButton("Fire1"));
    fps->Trigger2(Input::GetButtonDown("Fire2"));
  } else {
    fps->Aim(engine::Vec2(0));  // a freed pointer must not leave the last look running
  }

  if (interact) fps->Interactive();
  if (Input::GetKeyDown(KeyCode::R) || Input::GetButtonDown("Reload")) fps->Reload();
  fps->Checking();

  // Escape frees the pointer on a desktop; a click into the game takes it back.
  MouseLock::HandleDesktopKeys();
}

void FPSInputController::Describe(engine::ClassBuilder<FPSInputController>&) {}

VANTOR_COMPONENT(FPSInputController, engine::net::NetworkBehaviour);

}  // namespace game
