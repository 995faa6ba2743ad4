#pragma once
// GUICrafting: the row of the selected recipe. While that recipe is being crafted its progress
// shows: the Process picture filled to 1 − seconds left / craft time, and ProcessText the whole
// seconds left followed by " SEC."; otherwise both hide. Its craft button shows, while nothing
// is being crafted, when the local character holds every ingredient.
#include "engine/core/GameObject.h"
#include "game/ui/inventory/GUICraft.h"

namespace game {

class GUICrafting : public GUICraft {
 public:
  engine::Ref<engine::ui::Image> Process;     // authored: a filled picture
  engine::Ref<engine::ui::Text> ProcessText;  // authored: the seconds left
  engine::Ref<engine::GameObject> CraftButton;  // authored

  // Crafts this row's recipe with the local character's inventory.
  void ConfirmCraft();
  // Stops this row's recipe when it is being crafted, and closes the row.
  void CancelCraft();

  void OnCreate() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<GUICrafting>& c);
};

}  // namespace game
