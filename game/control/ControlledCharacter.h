#pragma once
// ControlledCharacter: the character as the controls that drive it see it (the motor, the
// first-person controller, the input controller, the view). The character's own class lives in
// a folder above the controls and implements this; the controls find it on their object, or
// a parent, and do nothing without one.
#include "engine/core/Math.h"

namespace game {

class ItemInHand;

class ControlledCharacter {
 public:
  // The character is this peer's player's own (its ID is the local player's).
  virtual bool IsLocalPlayers() const = 0;
  // ...and, where the character is a spawned network object, it is this peer's local player
  // object, so a remote copy that briefly carries the same ID is never taken for it.
  virtual bool IsLocalPlayerCharacter() const = 0;

  // Walks along the direction (in the world, scaled by the character's own speed).
  virtual void MoveTo(engine::Vec3 direction) = 0;
  // The interaction ray (the interact button) and the look-at ray (every frame).
  virtual void Interactive(engine::Vec3 origin, engine::Vec3 direction) = 0;
  virtual void Checking(engine::Vec3 origin, engine::Vec3 direction) = 0;
  // The first-person item in the character's hands, or nullptr.
  virtual ItemInHand* HeldItem() = 0;

 protected:
  ~ControlledCharacter() = default;
};

}  // namespace game
