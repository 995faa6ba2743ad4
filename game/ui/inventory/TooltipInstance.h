#pragma once
// TooltipInstance: a tooltip panel (the item details, the item actions, the trade count). It
// starts hidden, hides while the pointer is locked, and shows a record at a screen point. A
// tooltip with sub-panels (one per kind of slot) switches them with the panels manager on its
// object.
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/items/ItemCollector.h"

namespace game {

class PanelsManager;

class TooltipInstance : public engine::Component {
 public:
  engine::Ref<PanelsManager> panelsManager;  // found at creation
  ItemCollectorPtr Item;                     // the record shown
  bool hover = false;

  // Shows the record at pos (pixels) unless the pointer is locked; nothing without a record.
  virtual void ShowTooltip(const ItemCollectorPtr& itemCol, glm::vec2 pos);
  // Shows only the sub-panel named type, then the record at pos.
  virtual void ShowTooltip(const ItemCollectorPtr& itemCol, glm::vec2 pos, const std::string& type);
  void HideTooltip();
  bool shown() const;

  void OnCreate() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<TooltipInstance>&) {}

 protected:
  void MoveAndShow(const ItemCollectorPtr& itemCol, glm::vec2 pos);
};

}  // namespace game
