#pragma once
// GUIItemCollector: one slot of an inventory grid (or a shortcut-bar button): the record it shows,
// the inventory that record belongs to, and the slot's type ("Inventory", "Stock", "Shop"), which
// says what a drop onto it may do.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/items/ItemCollector.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class CharacterInventory;

// Shows the picture `sprite` (an asset name) in `icon`, loading it only when it is another one.
void ShowIcon(engine::ui::Image* icon, const std::string& sprite);

class GUIItemCollector : public engine::Component {
 public:
  ItemCollectorPtr Item;                           // the record shown
  engine::Ref<engine::ui::Image> Icon;             // authored
  engine::Ref<engine::ui::Text> Num;               // authored: the count; none on a bar button
  bool UpdateEnabled = false;                      // authored
  engine::Ref<CharacterInventory> currentInventory;  // the inventory the record belongs to
  std::string Type;

  void SetItemCollector(ItemCollectorPtr item) { Item = std::move(item); }
  // Shows the record's icon and count, or hides them once the record has no units left. It runs
  // when UpdateEnabled differs from whether the slot has a count text: a grid slot (a count,
  // UpdateEnabled clear) refreshes, and so does a bar button authored with UpdateEnabled.
  void Refresh();

  void OnPhysicsStep() override { Refresh(); }
  static void Describe(engine::ClassBuilder<GUIItemCollector>& c);
};

}  // namespace game
