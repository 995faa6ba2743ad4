/*
 * Turns a mode number into the visibility of three buttons, setting all of them on each valid call
 * so that no button of the previous item stays on.
 */
#include "game/weapons/ControladorControles.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace game {

void ControladorControles::GRND(int mode) {
  if (mode < 0 || mode > 3) return;
  auto show = [](const engine::Ref<engine::GameObject>& button, bool on) {
    // A button that is not assigned is skipped.
    if (button) button->SetActive(on);
  };
  // Mode 0 matches none of the three tests, so all the buttons go off.
  show(Axe, mode == 2);
  show(Granada, mode == 1);
  show(Item, mode == 3);
}

void ControladorControles::Describe(engine::ClassBuilder<ControladorControles>& c) {
  c.Field("Axe", &ControladorControles::Axe);
  c.Field("Granada", &ControladorControles::Granada);
  c.Field("Item", &ControladorControles::Item);
}

VANTOR_COMPONENT(ControladorControles, engine::Component);

}  // namespace game
