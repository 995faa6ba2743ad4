#pragma once
// SecondInventoryView: the screen that shows a second inventory beside the player's (a storage
// box, a backpack, a trade partner). The HUD opens it through this interface, found on the
// object its SecondItemLoader names; the inventory screens implement it.
namespace game {

class CharacterInventory;

class SecondInventoryView {
 public:
  // Shows the inventory; `type` says what kind of container it is, as the containers number them.
  virtual void OpenInventory(CharacterInventory* inventory, int type) = 0;

 protected:
  ~SecondInventoryView() = default;
};

}  // namespace game
