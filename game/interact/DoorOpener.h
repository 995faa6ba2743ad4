#pragma once
// DoorOpener: the usable part of a door (the leaf the look and use rays meet). A use asks the
// door's server copy to open or close (DoorFrame::Access, where the key is checked), then
// remembers the user as any ObjectTrigger.
#include "engine/core/Ref.h"
#include "game/interact/ObjectTrigger.h"

namespace game {

class DoorFrame;

class DoorOpener : public ObjectTrigger {
 public:
  engine::Ref<DoorFrame> Door;  // the door it opens; the nearest one above it when unset

  void Pickup(CharacterSystem* character) override;

  void OnCreate() override;
  static void Describe(engine::ClassBuilder<DoorOpener>& c);
};

}  // namespace game
