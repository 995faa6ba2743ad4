/*
 * Runs one timed craft against an inventory. Craft tests the ingredients and notes the start time;
 * OnUpdate works out the time left from that start, tests again, and calls CraftComplete at the
 * end. Completion, cancelling, a missing ingredient and a lost reference all finish in
 * StopCrafting, which also clears the selection, so another craft needs CraftSelected first.
 */
#include "game/items/ItemCrafterManager.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemData.h"

namespace game {

bool ItemCrafterManager::CheckNeeds(const ItemCrafter* Crafter, const CharacterInventory* inventory) const {
  if (!Crafter || !inventory) return false;
  for (const ItemNeeded& need : Crafter->ItemNeeds) {
    if (!need.Item) continue;
    // An ingredient the catalog does not know can never be held.
    if (inventory->GetItemNum(ItemCrafter::ItemOf(need)) < need.Num) return false;
  }
  return true;
}

bool ItemCrafterManager::Craft(CharacterInventory* inventory) {
  if (!ItemSelected || !inventory) return false;
  // Stored before the test, so craftInventory() returns this inventory even when Craft then
  // refuses.
  characterInventory = inventory;
  if (!CheckNeeds(ItemSelected.get(), inventory)) return false;
  crafting = true;
  timeTemp = engine::Time::timeAsDouble();
  CraftingDuration = ItemSelected->CraftTime;
  CraftingDurationNormalize = 1;
  // No waiting: the timer would divide by the craft time.
  if (ItemSelected->CraftTime <= 0) CraftComplete();
  return true;
}

CharacterInventory* ItemCrafterManager::craftInventory() const { return characterInventory.get(); }

// The ingredients go before the result is added, so a record they use up frees its slot for the
// result. StopCrafting comes last because it resets the recipe read here.
void ItemCrafterManager::CraftComplete() {
  CharacterInventory* inventory = characterInventory.get();
  if (inventory && ItemSelected) {
    for (const ItemNeeded& need : ItemSelected->ItemNeeds)
      if (need.Item) inventory->RemoveItem(ItemCrafter::ItemOf(need), need.Num);
    ItemData* result = ItemSelected->Result();
    int units = ItemSelected->NumResult;
    if (result && units >= 1 && !inventory->AddItemByItemData(result, units, -1, -1)) {
      // The ingredients are gone: a result that does not fit lands at the feet rather than nowhere.
      world().log().Write("Inventory is full: " + result->ItemName + " dropped");
      inventory->DropItemByID(result->ItemID, -1, units);
    }
  }
  world().log().Write("craft complete");
  StopCrafting();
}

void ItemCrafterManager::CancelCraft() { StopCrafting(); }

void ItemCrafterManager::StopCrafting() {
  ItemSelected.reset();
  CraftingDurationNormalize = 0;
  crafting = false;
}

void ItemCrafterManager::OnStart() {
  crafting = false;
  CraftingDurationNormalize = 0;
}

void ItemCrafterManager::OnUpdate() {
  if (!crafting) return;
  CharacterInventory* inventory = characterInventory.get();
  if (ItemSelected && inventory) {
    double now = engine::Time::timeAsDouble();
    // Started at 10 with a CraftTime of 4, the craft ends at 14; at 11 there are 3 seconds left,
    // normalized 0.75.
    double end = timeTemp + ItemSelected->CraftTime;
    CraftingDuration = float(end - now);
    CraftingDurationNormalize = ItemSelected->CraftTime > 0 ? CraftingDuration / ItemSelected->CraftTime : 0;
    // Tested ahead of the end time: an ingredient lost in the last frame stops the craft instead
    // of completing it.
    if (!CheckNeeds(ItemSelected.get(), inventory)) {
      world().log().Write("stop crafting");
      StopCrafting();
    } else if (end <= now) {
      CraftComplete();
    }
    return;
  }
  // The selection or the inventory went away.
  StopCrafting();
}

void ItemCrafterManager::Describe(engine::ClassBuilder<ItemCrafterManager>& c) {
  c.Field("ItemCraftList", &ItemCrafterManager::ItemCraftList);
}

VANTOR_COMPONENT(ItemCrafterManager, engine::Component);

}  // namespace game
