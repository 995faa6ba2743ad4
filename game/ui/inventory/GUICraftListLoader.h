#pragma once
// GUICraftListLoader: the craft list of the "Craft" panel: one row per recipe of the crafting
// manager, the selected one drawn from its own template with its ingredient rows below it. Rows
// stack from the top of Canvas, 5 units in, each below the last by its height; Canvas is made as
// tall as the rows. Rebuilt when the panel starts, each time it is enabled and on every selection.
#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/items/ItemCrafter.h"

namespace engine::ui {
class RectTransform;
}

namespace game {

class GUICraftListLoader : public engine::Component {
 public:
  engine::Ref<engine::ui::RectTransform> Canvas;  // authored: the list content
  engine::Prefab GUICraftPrefab;                   // authored: a recipe row (GUICraft)
  engine::Prefab GUICraftingPrefab;                // authored: the selected recipe's row (GUICrafting)
  engine::Prefab GUICraftNeed;                     // authored: an ingredient row (GUIItemDataNeed)

  void SetupCrafterList();
  // The ingredient rows of a recipe from `offset` units down; answers their total height.
  float DrawNeeds(const ItemCrafter& crafter, float offset);
  // Selects the recipe at index, or deselects it when it is selected; rebuilds.
  void SelectCraft(int index, const ItemCrafterPtr& crafter);
  void Clear();
  int selected() const { return indexSelected; }

  void OnStart() override { SetupCrafterList(); }
  void OnEnable() override { SetupCrafterList(); }
  static void Describe(engine::ClassBuilder<GUICraftListLoader>& c);

 private:
  int indexSelected = -1;
};

}  // namespace game
