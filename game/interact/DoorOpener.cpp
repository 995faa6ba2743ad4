/*
 * Passes a use on to a door, which OnCreate looks up when none is set.
 */
#include "game/interact/DoorOpener.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "game/interact/DoorFrame.h"

namespace game {

void DoorOpener::OnCreate() {
  if (!Door) Door = gameObject().GetComponentInParent<DoorFrame>();
}

void DoorOpener::Pickup(CharacterSystem* character) {
  if (DoorFrame* door = Door.get()) door->Access(character);
  // Runs whether or not the door opened, or even exists, as Access reports nothing back.
  ObjectTrigger::Pickup(character);
}

void DoorOpener::Describe(engine::ClassBuilder<DoorOpener>& c) { c.Field("Door", &DoorOpener::Door); }

VANTOR_COMPONENT(DoorOpener, ObjectTrigger);

}  // namespace game
