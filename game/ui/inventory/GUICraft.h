#pragma once
// GUICraft: the row of one recipe in the craft list: the result's icon and name; its button
// selects the recipe (or, selected already, deselects it), which rebuilds the list.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/items/ItemCrafter.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class GUICraftListLoader;

class GUICraft : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> Name;   // authored
  engine::Ref<engine::ui::Image> Icon;  // authored
  ItemCrafterPtr Crafter;
  int Index = 0;
  engine::Ref<GUICraftListLoader> CrafterLoader;

  void Craft();

  void OnCreate() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<GUICraft>& c);
};

}  // namespace game
