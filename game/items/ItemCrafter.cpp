/*
 * Turns the prefabs named in a recipe into catalog templates and reads recipes from JSON. The
 * recipe codec hands ItemNeeds on, so that the ingredient codec reads the entries. An unknown key
 * fails the read at either level, while an absent key keeps the default of the struct.
 */
#include "game/items/ItemCrafter.h"

#include <nlohmann/json.hpp>

#include "game/core/Vantor.h"
#include "game/items/ItemManager.h"

namespace game {

namespace {
// Goes from prefab name to catalog index to template, so the pointer can be compared with the Item
// of inventory records.
ItemData* CatalogTemplate(const engine::Prefab& prefab) {
  ItemManager* catalog = Vantor::itemManager();
  if (!catalog || !prefab) return nullptr;
  return catalog->GetItem(catalog->GetIndexByTemplate(prefab.name()));
}
}  // namespace

ItemData* ItemCrafter::Result() const { return CatalogTemplate(ItemResult); }

ItemData* ItemCrafter::ItemOf(const ItemNeeded& need) { return CatalogTemplate(need.Item); }

}  // namespace game

// Writes straight into out, so a failed read can leave it half filled; without a "Num" key,
// out.Num keeps the value it came with.
bool engine::FieldCodec<game::ItemNeeded>::Read(const nlohmann::json& value, game::ItemNeeded& out,
                                                FieldContext& ctx) {
  if (!value.is_object()) return ctx.Fail("expected {\"Item\": asset, \"Num\": n}, found " + detail::JsonKind(value));
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.key() == "Item") {
      if (!FieldCodec<Prefab>::Read(it.value(), out.Item, ctx)) return ctx.Fail("Item: " + ctx.error());
    } else if (it.key() == "Num") {
      if (!FieldCodec<int>::Read(it.value(), out.Num, ctx)) return ctx.Fail("Num: " + ctx.error());
    } else {
      return ctx.Fail("unknown key '" + it.key() + "'");
    }
  }
  return true;
}

bool engine::FieldCodec<game::ItemCrafterPtr>::Read(const nlohmann::json& value, game::ItemCrafterPtr& out,
                                                    FieldContext& ctx) {
  if (!value.is_object()) return ctx.Fail("expected a recipe object, found " + detail::JsonKind(value));
  // Filled apart from out, which is assigned only after the last key was read: a failed recipe
  // leaves the caller's pointer as it was.
  auto recipe = std::make_shared<game::ItemCrafter>();
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string& key = it.key();
    bool ok = true;
    if (key == "ItemResult") ok = FieldCodec<Prefab>::Read(it.value(), recipe->ItemResult, ctx);
    else if (key == "NumResult") ok = FieldCodec<int>::Read(it.value(), recipe->NumResult, ctx);
    else if (key == "CraftTime") ok = FieldCodec<float>::Read(it.value(), recipe->CraftTime, ctx);
    else if (key == "ItemNeeds") ok = FieldCodec<std::vector<game::ItemNeeded>>::Read(it.value(), recipe->ItemNeeds, ctx);
    else return ctx.Fail("unknown key '" + key + "'");
    if (!ok) return ctx.Fail(key + ": " + ctx.error());
  }
  out = std::move(recipe);
  return true;
}
