#pragma once
// TooltipUsing: the actions tooltip of a slot, opened by a click: its sub-panel for the slot's
// type holds the buttons, which act on the local character's inventory and hide the tooltip:
// Use (a consumable is eaten, drunk or applied; anything else goes to the hand), Unequip and
// Delete (the whole record is dropped beside the player). A press anywhere else hides it.
#include <string>

#include "game/ui/inventory/TooltipInstance.h"

namespace game {

class TooltipUsing : public TooltipInstance {
 public:
  // The scene's actions tooltip, or nullptr.
  static TooltipUsing* Instance();

  void ShowTooltip(const ItemCollectorPtr& itemCol, glm::vec2 pos) override;
  void ShowTooltip(const ItemCollectorPtr& itemCol, glm::vec2 pos, const std::string& type) override;
  void Use();
  void Unequip();
  void Delete();

  void OnLateUpdate() override;
  static void Describe(engine::ClassBuilder<TooltipUsing>& c);

 private:
  bool interactive = false;  // one of its buttons was pressed
  bool onpress = false;      // the pointer is (or was) held down while it shows
  bool pressEnded = false;   // a press ended (or the pointer locked): hide next frame unless a button acted
};

}  // namespace game
