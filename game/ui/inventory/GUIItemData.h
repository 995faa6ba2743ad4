#pragma once
// GUIItemData: shows one item (icon and name; the count text is the caller's). Hidden until it
// has an item.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class ItemData;

// Shows the item's icon in `icon` and its name in `name` (either may be absent), both enabled.
void ShowItem(engine::ui::Image* icon, engine::ui::Text* name, const ItemData& item);

class GUIItemData : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> Icon;  // authored
  engine::Ref<engine::ui::Text> Name;   // authored
  engine::Ref<engine::ui::Text> Num;    // authored
  engine::Ref<ItemData> Item;

  void OnCreate() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<GUIItemData>& c);
};

}  // namespace game
