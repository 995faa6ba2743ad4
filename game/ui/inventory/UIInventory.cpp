/*
 * Draws the window anew in each GUI pass and acts on a button in the pass that reports its click.
 * OnGui places the tabs and the frame, opens a group at the content's corner and hands over to the
 * drawing method for the current page. Items are used and dropped through the CharacterInventory,
 * while recipes are selected, crafted and cancelled through the ItemCrafterManager. The crafting
 * pages need that manager, and the recipe page also needs its ItemSelected.
 */
#include "game/ui/inventory/UIInventory.h"

#include <cmath>
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/gui/GuiSkinAsset.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemCrafterManager.h"

namespace game {

namespace {
// Rows are 35 apart and their controls 30 high, which leaves 5 between them.
constexpr float kRow = 35;

engine::GUIStyle LabelStyle(engine::TextAnchor alignment, int fontSize) {
  engine::GUIStyle style = engine::GUI::skin->label;
  style.alignment = alignment;
  style.fontSize = fontSize;
  return style;
}

// A record counts as empty when it has no item, its Index is -1 or no units are left.
bool Shown(const ItemCollector& r) { return r.Item && r.Index != -1 && r.Num > 0; }
}  // namespace

void UIInventory::OnStart() {
  page = 0;
  inventory = gameObject().GetComponent<CharacterInventory>();
  crafterManager = world().FindObjectOfType<ItemCrafterManager>();
}

void UIInventory::OnGui() {
  using engine::GUI;
  size = {450, 350};
  if (Skin) GUI::skin = Skin;
  if (!inventory || !inventory->Toggle) return;
  const float W = float(engine::Screen::width()), H = float(engine::Screen::height());
  const float sx = size.x, sy = size.y;
  // At 800 × 600 this is x = 400 - 225 - 10 = 165 and y = 300 - 175 - 50 = 75.
  if (GUI::Button({W / 2 - sx / 2 - 10, H / 2 - sy / 2 - 50, 100, 35}, "Items")) page = 0;
  // The button comes first in the condition, so the tab is drawn even without a crafting manager,
  // though a click then does nothing. While a craft runs, the tab goes straight to its recipe.
  if (GUI::Button({W / 2 - sx / 2 + 95, H / 2 - sy / 2 - 50, 100, 35}, "Craft") && crafterManager)
    page = crafterManager->crafting ? 2 : 1;
  GUI::Box({W / 2 - sx / 2 - 10, H / 2 - sy / 2 - 10, sx + 20, sy + 20});
  // Inside the group (0, 0) is the content's corner, so the page methods need only sx and sy.
  GUI::BeginGroup({W / 2 - sx / 2, H / 2 - sy / 2, sx, sy});
  if (page == 0) DrawItems(sx, sy);
  if (page == 1 && crafterManager) DrawRecipes(sx, sy);
  if (page == 2 && crafterManager && crafterManager->ItemSelected) DrawRecipe(sx, sy);
  GUI::EndGroup();
}

void UIInventory::DrawItems(float sx, float sy) {
  using engine::GUI;
  const engine::GUIStyle label = LabelStyle(engine::TextAnchor::MiddleLeft, 19);
  int shown = 0;
  for (const auto& r : inventory->Items) shown += r && Shown(*r);
  scrollPosition = GUI::BeginScrollView({0, 0, sx, sy}, scrollPosition, {0, 0, sx - 20, kRow * float(shown)});
  // Rows keep their list position: a record without units leaves a gap.
  float y = 0;
  const auto records = inventory->Items;  // a button may change the list
  for (const ItemCollectorPtr& r : records) {
    if (r && Shown(*r)) {
      GUI::Label({20, y, 200, 30}, r->Item->ItemName + " <color=lime>x " + std::to_string(r->Num) + "</color>", label);
      if (GUI::Button({340, y, 50, 30}, "Use")) inventory->EquipItemByCollector(r);
      if (GUI::Button({400, y, 30, 30}, "X")) {
        world().log().Write("Drop " + r->Item->ItemName + " x " + std::to_string(r->Num));
        inventory->DropItemByCollector(r.get(), r->Item->Quantity.get());
      }
    }
    y += kRow;
  }
  GUI::EndScrollView();
}

void UIInventory::DrawRecipes(float sx, float sy) {
  using engine::GUI;
  const engine::GUIStyle label = LabelStyle(engine::TextAnchor::MiddleLeft, 19);
  const auto& recipes = crafterManager->ItemCraftList;
  // The height counts every entry of the list, because one without a result still takes up its row
  // below.
  scrollPosition =
      GUI::BeginScrollView({0, 0, sx, sy}, scrollPosition, {0, 0, sx - 20, kRow * float(recipes.size())});
  float y = 0;
  for (const ItemCrafterPtr& recipe : recipes) {
    if (ItemData* result = recipe ? recipe->Result() : nullptr) {
      GUI::Label({20, y, 200, 30}, result->ItemName, label);
      if (GUI::Button({340, y, 100, 30}, "Craft")) {
        crafterManager->CraftSelected(recipe);
        // OnGui tests for page 2 after this method returns, so the recipe can already be drawn in
        // the same pass.
        page = 2;
      }
    }
    y += kRow;
  }
  GUI::EndScrollView();
}

void UIInventory::DrawRecipe(float sx, float sy) {
  using engine::GUI;
  const engine::GUIStyle left = LabelStyle(engine::TextAnchor::MiddleLeft, 19);
  const engine::GUIStyle right = LabelStyle(engine::TextAnchor::MiddleRight, 19);
  ItemCrafterManager& crafter = *crafterManager;
  const ItemCrafterPtr recipe = crafter.ItemSelected;  // Cancel drops the selection
  // The list stops 60 above the bottom: with sy = 350 it is 290 high, and the buttons below it
  // start at 300.
  scrollPosition = GUI::BeginScrollView({0, 0, sx, sy - 60}, scrollPosition,
                                        {0, 0, sx - 20, kRow * float(recipe->ItemNeeds.size())});
  bool ready = true;
  float y = 0;
  for (const ItemNeeded& need : recipe->ItemNeeds) {
    // An ingredient with no prefab set gets no row and does not hold back the craft.
    if (!need.Item) continue;
    ItemData* item = ItemCrafter::ItemOf(need);
    // A prefab that yields no ItemData counts as 0 in stock and is listed under the prefab's own
    // name.
    int have = item ? inventory->GetItemNum(item) : 0;
    GUI::Label({20, y, 200, 30},
               (item ? item->ItemName : need.Item.name()) + "  <color=silver>X " + std::to_string(need.Num) + "</color>",
               left);
    // With 1 in stock of 3 needed, this shows "Need 2" and one such row is enough to block the
    // craft.
    if (have < need.Num) {
      GUI::Label({340, y, 100, 30}, "<color=red>Need " + std::to_string(need.Num - have) + "</color>", right);
      ready = false;
    } else {
      GUI::Label({340, y, 100, 30}, "<color=lime>Ready</color>", right);
    }
    y += kRow;
  }
  GUI::EndScrollView();
  if (crafter.crafting) {
    // The seconds are rounded down, so 2.75 left reads "2 s.".
    GUI::Label({10, sy - 50, sx - 110, 40},
               "Crafting.. " + std::to_string(int(std::floor(crafter.CraftingDuration))) + " s.", left);
    if (GUI::Button({sx - 110, sy - 50, 100, 40}, "Cancel")) crafter.CancelCraft();
  } else if (GUI::Button({10, sy - 50, sx - 20, 40}, "Craft") && ready) {
    crafter.Craft(inventory.get());
  }
}

void UIInventory::Describe(engine::ClassBuilder<UIInventory>& c) { c.Field("Skin", &UIInventory::Skin); }

VANTOR_COMPONENT(UIInventory, engine::Component);

}  // namespace game
