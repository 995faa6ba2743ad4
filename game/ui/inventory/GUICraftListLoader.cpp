/*
 * Builds the craft list from scratch out of the manager's recipes. SetupCrafterList empties the
 * list and places rows at a running offset, and DrawNeeds inserts the ingredient rows under the
 * selected recipe; the heights they report move the offset on. Only indexSelected carries over
 * from one build to the next, so SelectCraft changes it and then rebuilds.
 */
#include "game/ui/inventory/GUICraftListLoader.h"

#include <vector>

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/canvas/RectTransform.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemCrafterManager.h"
#include "game/items/ItemData.h"
#include "game/ui/inventory/GUICraft.h"
#include "game/ui/inventory/GUIItemDataNeed.h"
#include "game/ui/inventory/LocalCharacter.h"

namespace game {

namespace {
constexpr float kIndent = 5;

// A copy of a row template under the list at (5, y) down; answers it and its height.
engine::GameObject* PlaceRow(const engine::Prefab& prefab, engine::ui::RectTransform& list, float y, float& height) {
  // Stays 0 when the copy fails or has no RectTransform, so such a row takes up no space.
  height = 0;
  engine::GameObject* row = engine::Instantiate(prefab, engine::Vec3(0), engine::math::Identity(), &list.gameObject());
  if (!row) return nullptr;
  if (auto* rect = row->GetComponent<engine::ui::RectTransform>()) {
    rect->anchoredPosition = {kIndent, y};
    height = rect->sizeDelta.y;
  }
  return row;
}
}  // namespace

void GUICraftListLoader::Clear() {
  if (!Canvas) return;
  // Walks a copy, because SetParent takes each child out of the list's own children.
  std::vector<engine::GameObject*> old = Canvas->gameObject().children();
  for (engine::GameObject* child : old) {
    child->SetParent(nullptr, false);  // out of the list now, gone at the end of the frame
    world().Destroy(child);
  }
}

void GUICraftListLoader::SetupCrafterList() {
  ItemCrafterManager* crafter = Vantor::itemCraftManager();
  if (!crafter || !Canvas || !GUICraftPrefab) return;
  // Comes after the checks, so a missing manager or template leaves the present rows standing. It
  // also keeps the builds from OnStart and OnEnable from adding up.
  Clear();
  float y = 0;
  const auto& recipes = crafter->ItemCraftList;
  for (int i = 0; i < int(recipes.size()); ++i) {
    // Without a template for the selected row, the recipe is drawn as a plain row and without
    // ingredients.
    bool selected = i == indexSelected && GUICraftingPrefab;
    float height = 0;
    engine::GameObject* row = PlaceRow(selected ? GUICraftingPrefab : GUICraftPrefab, *Canvas, y, height);
    if (!row) continue;
    if (auto* craft = row->GetComponent<GUICraft>()) {
      craft->Crafter = recipes[size_t(i)];
      craft->CrafterLoader = this;
      craft->Index = i;
    }
    // The ingredients start below the recipe's own row. With a selected row of 60 and two
    // ingredients of 25, they lie at 60 and 85, and the next recipe at 110.
    float needs = selected && recipes[size_t(i)] ? DrawNeeds(*recipes[size_t(i)], y + height) : 0;
    y += needs + height;
  }
  Canvas->SetSizeWithCurrentAnchors(engine::ui::RectTransform::Axis::Vertical, y);
}

float GUICraftListLoader::DrawNeeds(const ItemCrafter& crafter, float offset) {
  if (!Canvas || !GUICraftNeed) return 0;
  CharacterInventory* inventory = LocalInventory();
  float total = 0;
  for (const ItemNeeded& need : crafter.ItemNeeds) {
    float height = 0;
    engine::GameObject* row = PlaceRow(GUICraftNeed, *Canvas, offset + total, height);
    if (!row) continue;
    if (auto* shown = row->GetComponent<GUIItemDataNeed>()) {
      shown->Item = ItemCrafter::ItemOf(need);
      shown->Need = need.Num;
      if (inventory) shown->Inventory = inventory;
    }
    total += height;
  }
  return total;
}

void GUICraftListLoader::SelectCraft(int index, const ItemCrafterPtr&) {
  // Choosing index 2 twice gives 2 and then -1, which matches no row.
  indexSelected = indexSelected == index ? -1 : index;
  SetupCrafterList();
}

void GUICraftListLoader::Describe(engine::ClassBuilder<GUICraftListLoader>& c) {
  c.Field("Canvas", &GUICraftListLoader::Canvas);
  c.Field("GUICraftPrefab", &GUICraftListLoader::GUICraftPrefab);
  c.Field("GUICraftingPrefab", &GUICraftListLoader::GUICraftingPrefab);
  c.Field("GUICraftNeed", &GUICraftListLoader::GUICraftNeed);
}

VANTOR_COMPONENT(GUICraftListLoader, engine::Component);

}  // namespace game
