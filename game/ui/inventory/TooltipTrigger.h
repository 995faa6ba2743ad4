#pragma once
// TooltipTrigger: on a slot. While the pointer is over it the details tooltip follows the pointer
// (18 pixels below it); a click opens the actions tooltip there with the sub-panel named by Type
// and puts the details away.
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/gui/canvas/CanvasEvents.h"
#include "game/items/ItemCollector.h"

namespace game {

class TooltipTrigger : public engine::Component,
                       public engine::ui::PointerEnterHandler,
                       public engine::ui::PointerExitHandler,
                       public engine::ui::PointerClickHandler {
 public:
  ItemCollectorPtr Item;         // the slot's record, taken when the pointer arrives or clicks
  std::string Type = "inventory";  // authored: the actions sub-panel for this kind of slot

  void Select(glm::vec2 pos);

  void OnPointerEnter(const engine::ui::PointerEventData& e) override;
  void OnPointerExit(const engine::ui::PointerEventData& e) override;
  void OnPointerClick(const engine::ui::PointerEventData& e) override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<TooltipTrigger>& c);

 private:
  void TakeSlotRecord();
  bool hovering_ = false;  // this slot runs the details tooltip's hover
  glm::vec2 pointer_{0};
};

}  // namespace game
