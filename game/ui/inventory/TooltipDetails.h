#pragma once
// TooltipDetails: the hover tooltip of a slot: the item's name and description.
#include "engine/core/Ref.h"
#include "game/ui/inventory/TooltipInstance.h"

namespace engine::ui {
class Text;
}

namespace game {

class TooltipDetails : public TooltipInstance {
 public:
  engine::Ref<engine::ui::Text> Header;   // authored
  engine::Ref<engine::ui::Text> Content;  // authored

  // The scene's details tooltip, or nullptr.
  static TooltipDetails* Instance();

  using TooltipInstance::ShowTooltip;
  void ShowTooltip(const ItemCollectorPtr& itemCol, glm::vec2 pos) override;
  static void Describe(engine::ClassBuilder<TooltipDetails>& c);
};

}  // namespace game
