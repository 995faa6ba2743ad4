#pragma once
// UIInventory: a self-contained inventory and crafting window in the immediate-mode GUI, on a
// character next to its CharacterInventory, drawn while the inventory's Toggle is set (authored;
// the game never sets it). Three pages: the items with "Use" and drop buttons, the recipes, and
// one recipe's ingredients with its craft button or the running craft's countdown.
//
// Layout at W × H: the window's content is size (450 × 350) centred on the screen; the tabs
// "Items" and "Craft" sit 50 above it (at 1280 × 720, "Items" is (405, 135, 100, 35)), and every
// page is drawn inside a group at the content's corner. Its labels are drawn with styles of its
// own (left-middle, 35 then 19 px), so the skin other windows use is left as it was.
#include <memory>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
struct GUISkin;
}

namespace game {

class CharacterInventory;
class ItemCrafterManager;

class UIInventory : public engine::Component {
 public:
  engine::Ref<CharacterInventory> inventory;        // found at start: the one on this object
  engine::Ref<ItemCrafterManager> crafterManager;   // found at start: the scene's crafting manager
  std::shared_ptr<engine::GUISkin> Skin;            // authored; the default skin when not
  glm::vec2 size{450, 300};                         // window content size; (450, 350) every pass

  // 0 items, 1 recipe list, 2 recipe detail.
  int currentPage() const { return page; }

  void OnStart() override;
  void OnGui() override;
  static void Describe(engine::ClassBuilder<UIInventory>& c);

 private:
  void DrawItems(float sx, float sy);
  void DrawRecipes(float sx, float sy);
  void DrawRecipe(float sx, float sy);
  int page = 0;
  glm::vec2 scrollPosition{0, 0};  // shared by the three pages
};

}  // namespace game
