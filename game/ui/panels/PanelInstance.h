#pragma once
// PanelInstance: one page of a panel switcher (PanelsManager). A page is found by the name of its
// object. It may carry an Animator whose bool "Open" plays its opening (true) and closing (false);
// the closing ends when the controller reaches its state named "Closing".
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
}  // namespace engine

namespace game {

class PanelInstance : public engine::Component {
 public:
  // The page that was current when this one was opened; what OpenPreviousPanel goes back to.
  engine::Ref<PanelInstance> PanelBefore;

  // The page's animator when it has one that is active and enabled, else nullptr.
  engine::Animator* LiveAnimator() const;
  // The page's animator, whatever its state; nullptr when it has none.
  engine::Animator* AnyAnimator() const;
  // Sets "Open" on the page's animator when it is active and enabled.
  void SetOpen(bool open) const;

  static void Describe(engine::ClassBuilder<PanelInstance>& c);
};

}  // namespace game
