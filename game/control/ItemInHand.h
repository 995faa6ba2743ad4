#pragma once
// ItemInHand: a first-person item as the controller's buttons reach it: the two triggers and
// the reload. Held items live above the controls and implement it; a character answers its
// held one through ControlledCharacter::HeldItem.
namespace game {

class ItemInHand {
 public:
  virtual void Trigger(bool fire) = 0;   // the primary button, every frame: held or not
  virtual void Trigger2(bool fire) = 0;  // the secondary button: pressed this frame
  virtual void Reload() = 0;

 protected:
  ~ItemInHand() = default;
};

}  // namespace game
