/*
 * Rebuilds the tooltip list from all objects at start and sets started_ last, which switches First
 * over to that list.
 */
#include "game/ui/inventory/TooltipsManager.h"

#include "engine/content/ComponentRegistry.h"

namespace game {

void TooltipsManager::OnStart() {
  AllToolTips.clear();
  for (engine::GameObject* o : world().AllObjects())
    if (auto* tip = o->GetComponent<TooltipInstance>()) AllToolTips.emplace_back(tip);
  started_ = true;
}

VANTOR_COMPONENT(TooltipsManager, engine::Component);

}  // namespace game
