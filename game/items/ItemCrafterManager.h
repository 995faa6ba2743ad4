#pragma once
// ItemCrafterManager: the recipes and the one craft in progress, reached as
// Vantor::itemCraftManager(). The recipes are authored content (templates/items/ItemCrafterManager).
//
// A craft runs on the device that holds the inventory it works on (a player's list lives on its
// owning client), so it is a local timer: the ingredients are tested when it starts and every
// frame while it runs, and taken only when it completes. One craft at a time.
//
// Completion puts the result in the inventory; a result that does not fit (a limited, full
// inventory) is dropped at the inventory's feet instead, through the inventory's drop command,
// which the server checks and rate-limits as every drop. A recipe with a craft time of 0 or
// less completes inside Craft.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/items/ItemCrafter.h"

namespace game {

class CharacterInventory;

class ItemCrafterManager : public engine::Component {
 public:
  std::vector<ItemCrafterPtr> ItemCraftList;  // authored: the recipes, in display order
  ItemCrafterPtr ItemSelected;                // the recipe being crafted (or chosen)
  bool crafting = false;                      // a craft is in progress
  float CraftingDuration = 0;                 // seconds left, recomputed every frame while crafting
  float CraftingDurationNormalize = 0;        // seconds left / CraftTime; 0 when not crafting

  void CraftSelected(const ItemCrafterPtr& item) { ItemSelected = item; }
  // Starts crafting ItemSelected with this inventory: false when nothing is selected, there is
  // no inventory or an ingredient is short. A second call restarts the timer.
  bool Craft(CharacterInventory* inventory);
  // Does the inventory hold every ingredient? Each is counted in the first record of its item
  // (GetItemNum), not summed over records.
  bool CheckNeeds(const ItemCrafter* Crafter, const CharacterInventory* inventory) const;
  // Takes the ingredients, gives the result (dropped at the feet when it does not fit), stops.
  void CraftComplete();
  // Stops without taking anything.
  void CancelCraft();

  // The inventory the current craft works on.
  CharacterInventory* craftInventory() const;

  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<ItemCrafterManager>& c);

 private:
  void StopCrafting();
  engine::Ref<CharacterInventory> characterInventory;
  double timeTemp = 0;  // game time at which the craft started
};

}  // namespace game
