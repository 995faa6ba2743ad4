/*
 * Folds the enabled groups of an object into the state handed down by its parent. Of climbs to the
 * topmost parent first, then applies Below on the way back down, so outer groups act before inner
 * ones.
 */
#include "engine/gui/canvas/CanvasGroup.h"

#include <algorithm>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace engine::ui {

void CanvasGroup::Describe(ClassBuilder<CanvasGroup>& c) {
  c.Field("alpha", &CanvasGroup::alpha);
  c.Field("interactable", &CanvasGroup::interactable);
  c.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  c.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}
VANTOR_COMPONENT(CanvasGroup, engine::Component);

CanvasGroupState CanvasGroupState::Below(const GameObject& object) const {
  CanvasGroupState state = *this;
  for (CanvasGroup* group : object.GetComponents<CanvasGroup>()) {
    if (!group->enabled()) continue;
    // Drops all that was gathered so far, before this group's own values are applied.
    if (group->ignoreParentGroups) state = {};
    // The clamp means a group can fade but not brighten: alpha 3 counts as 1.
    state.alpha *= std::clamp(group->alpha, 0.f, 1.f);
    state.interactable = state.interactable && group->interactable;
    state.blocksRaycasts = state.blocksRaycasts && group->blocksRaycasts;
  }
  return state;
}

CanvasGroupState CanvasGroupState::Of(const GameObject& object) {
  // The climb ends at an object without a parent, which starts from full alpha with both flags
  // set.
  CanvasGroupState above = object.parent() ? Of(*object.parent()) : CanvasGroupState{};
  return above.Below(object);
}

}  // namespace engine::ui
