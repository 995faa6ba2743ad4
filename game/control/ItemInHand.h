#pragma once
// ItemInHand: a first-person item as the controller's buttons reach it: the two triggers and
// the reload, and (from HeldItemRecord) the binding to its inventory record. Held items live
// above the controls and implement it; a character answers its held one through
// ControlledCharacter::HeldItem: the component implementing this on the root of the object its
// inventory holds in the first-person hand (CharacterInventory::FPSEquipment).
#include "game/items/HeldItemRecord.h"

namespace game {

class ItemInHand : public HeldItemRecord {
 public:
  virtual void Trigger(bool fire) = 0;   // the primary button, every frame: held or not
  virtual void Trigger2(bool fire) = 0;  // the secondary button: pressed this frame
  virtual void Reload() = 0;

 protected:
  ~ItemInHand() = default;
};

}  // namespace game
