#pragma once
// CharacterHUDCanvas: the local player's heads-up display, reached as Vantor::Hud(). A panel
// switcher (its pages: "Inventory", "Craft", "InGameMenu", "Scoreboard", "InventoryTrade") that
// shows the health, food and water bars while the local character lives, and opens and closes
// panels from the named buttons "Inventory" (E), "Menu" (Escape) and "Scoreboard" (Tab), which
// the gamepad and the on-screen controls press too (assets/input/bindings.json).
//
// The pointer: in the frame one of the panels "InGameMenu", "Inventory", "Craft" and
// "InventoryTrade" opens, or the last of them closes, the look input is switched off or on
// again (MouseLock). In every other frame the lock is left alone, so a scoreboard, the chat or
// the respawn screen keeps the pointer as it found it. Keys are not read while the chat line is
// open (typing an "e" is not a press of the inventory key). The outside advertising bridge the
// keys once called is left out.
//
// The HUD starts with its first page shut, and hides Canvas (its root) while there is no
// living local character.
#include "engine/core/Ref.h"
#include "game/ui/panels/PanelsManager.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace game {

class CharacterInventory;
class CharacterLiving;
class ValueBar;

class CharacterHUDCanvas : public PanelsManager {
 public:
  // The object of the second-inventory screen (a SecondInventoryView) for boxes and trades.
  engine::Ref<engine::GameObject> SecondItemLoader;
  // The HUD's root, hidden while there is no living local character: a child of this object,
  // never this object or one above it (hidden, it would stop the HUD that shows it again).
  engine::Ref<engine::GameObject> Canvas;
  // Two inventory layouts, and the object whose activity selects Inventory2 over Inventory.
  engine::Ref<engine::GameObject> Inventory, Inventory2, Inventario;
  engine::Ref<ValueBar> HPbar, FoodBar, WaterBar;

  // The panels that take the pointer while one of them is open.
  static constexpr const char* kPointerPanels[] = {"InGameMenu", "Inventory", "Craft", "InventoryTrade"};

  // "InventoryTrade" closes when it is open; otherwise the second screen shows the inventory and
  // the panel opens.
  void OpenSecondInventory(CharacterInventory* inventory, int type);
  void CloseSecondInventory();
  // The keys, then the pointer rule (above).
  void InputController();

  void OnCreate() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<CharacterHUDCanvas>& c);

 private:
  bool PointerPanelOpen() const;
  // The look input follows the panels: false while one is open.
  void FollowPanels(bool panelOpen);

  engine::Ref<CharacterLiving> living_;
  bool pointerPanelOpen_ = false;  // what the lock was last set for
};

}  // namespace game
