#pragma once
// GUIItemLoader: builds an inventory grid, one slot per record with units, `Size` slots a row,
// rebuilt (never patched) whenever the inventory's change counter moves or the panel is enabled.
// GUIPlayerItemLoader shows the local character's inventory; GUIIStockItemLoader the inventory
// handed to it (an open storage box).
//
// Slot k (0-based) of a w × h template sits at (Spacing + (w + Spacing) × column,
// Spacing + (h + Spacing) × row) from the grid's top-left corner, the canvas's y growing down:
// with 50 × 50 slots and the defaults, slot 6 is 56 right of and 56 below the corner. The content
// is made (h + Spacing) × (rows + 1) tall.
#include <string>

#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/items/ItemCollector.h"
#include "game/items/SecondInventoryView.h"

namespace engine::ui {
class RectTransform;
}

namespace game {

class CharacterInventory;

class GUIItemLoader : public engine::Component {
 public:
  engine::Ref<engine::ui::RectTransform> Canvas;  // authored: the content receiving the slots
  engine::Prefab Item;                            // authored: the slot template (GUIItemCollector)
  int Size = 5;                                   // slots a row
  float Spacing = 3;                              // canvas units between and around the slots
  std::string Type;                               // given to every slot
  engine::Ref<CharacterInventory> currentInventory;

  void UpdateGUIInventory();
  void Clear();
  void AddItemToRaw(const ItemCollectorPtr& record);
  // Rebuilds when the inventory's change counter differs from the one last drawn, or it is
  // another inventory than the one drawn.
  virtual void UpdateFunction();

  void OnEnable() override { UpdateGUIInventory(); }
  void OnUpdate() override { UpdateFunction(); }
  static void Describe(engine::ClassBuilder<GUIItemLoader>& c);

 private:
  int updateTmp = 0;
  engine::Ref<CharacterInventory> drawn_;  // the inventory updateTmp belongs to
  int numRaw = 0, numItem = 0;
};

class GUIPlayerItemLoader : public GUIItemLoader {
 public:
  // Follows the local character's inventory first.
  void UpdateFunction() override;
};

class GUIIStockItemLoader : public GUIItemLoader, public SecondInventoryView {
 public:
  // Shows that inventory with that slot type, built at once.
  void OpenInventory(CharacterInventory* inventory, const std::string& type);
  // The HUD's second inventory: a storage box's, whatever kind the container names ("Stock").
  void OpenInventory(CharacterInventory* inventory, int type) override;
};

}  // namespace game
