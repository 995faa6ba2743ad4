/*
 * Gives a page its animator lookups and the write of "Open" built on them, so that callers need
 * not check for a missing or sleeping animator.
 */
#include "game/ui/panels/PanelInstance.h"

#include "engine/anim/Animator.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace game {

engine::Animator* PanelInstance::AnyAnimator() const { return gameObject().GetComponent<engine::Animator>(); }

engine::Animator* PanelInstance::LiveAnimator() const {
  engine::Animator* animator = AnyAnimator();
  return animator && animator->isActiveAndEnabled() ? animator : nullptr;
}

void PanelInstance::SetOpen(bool open) const {
  // Without a live animator the call is dropped, not stored for later.
  if (engine::Animator* animator = LiveAnimator()) animator->SetBool("Open", open);
}

void PanelInstance::Describe(engine::ClassBuilder<PanelInstance>& c) {
  c.Field("PanelBefore", &PanelInstance::PanelBefore);
}

VANTOR_COMPONENT(PanelInstance, engine::Component);

}  // namespace game
