/*
 * Looks for an FPSController on the object that owns the overlapping collider and feeds its
 * forward input to that controller's motor; anything lacking a controller or motor is ignored.
 */
#include "game/control/Ladder.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/control/CharacterMotor.h"
#include "game/control/FPSController.h"

namespace game {

void Ladder::OnTriggerStay(engine::Collider& other) {
  FPSController* controller = other.gameObject().GetComponent<FPSController>();
  if (controller && controller->motor) controller->motor->Climb(controller->inputDirection.z);
}

VANTOR_COMPONENT(Ladder, engine::Component);

}  // namespace game
