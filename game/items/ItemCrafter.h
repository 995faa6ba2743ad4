#pragma once
// ItemCrafter: one recipe, and ItemNeeded: one of its ingredients. Authored in the crafting
// manager's list (templates/items/ItemCrafterManager.json) and shared by reference: the manager's
// selection and the screens' rows point at the recipe itself.
#include <memory>
#include <vector>

#include "engine/content/FieldCodec.h"

namespace game {

class ItemData;

// An ingredient: units of an item; an entry without an item is ignored.
struct ItemNeeded {
  engine::Prefab Item;
  int Num = 0;
};

struct ItemCrafter {
  engine::Prefab ItemResult;          // the item produced
  int NumResult = 1;                  // units produced
  std::vector<ItemNeeded> ItemNeeds;  // ingredients, tested and taken in order
  float CraftTime = 2;                // seconds of waiting; 0 or less completes at once

  // The catalog templates of the result and of an ingredient (what inventories hold), or
  // nullptr when the template is not in the catalog or there is no catalog.
  ItemData* Result() const;
  static ItemData* ItemOf(const ItemNeeded& need);
};

using ItemCrafterPtr = std::shared_ptr<ItemCrafter>;

}  // namespace game

namespace engine {
// Authored as {"Item": "templates/items/Wood", "Num": 3}.
template <>
struct FieldCodec<game::ItemNeeded> {
  static const char* Name() { return "ingredient"; }
  static bool Read(const nlohmann::json& value, game::ItemNeeded& out, FieldContext& ctx);
};
// Authored as {"ItemResult": "templates/items/PistolAmmo", "NumResult": 12, "CraftTime": 3,
// "ItemNeeds": [ingredients]}.
template <>
struct FieldCodec<game::ItemCrafterPtr> {
  static const char* Name() { return "recipe"; }
  static bool Read(const nlohmann::json& value, game::ItemCrafterPtr& out, FieldContext& ctx);
};
}  // namespace engine
