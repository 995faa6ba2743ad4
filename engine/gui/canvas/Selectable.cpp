/*
 * Keeps the state the canvas controls share and turns it into a colour. Pointer events set the
 * hovered and pressed flags, and stateColor() picks the colour from them and from whether the
 * control is interactable.
 */
#include "engine/gui/canvas/Selectable.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/gui/canvas/CanvasGroup.h"

namespace engine::ui {

void Selectable::Describe(ClassBuilder<Selectable>& c) {
  c.Field("interactable", &Selectable::interactable);
  c.Field("targetGraphic", &Selectable::targetGraphic);
  c.Field("normalColor", &Selectable::normalColor);
  c.Field("highlightedColor", &Selectable::highlightedColor);
  c.Field("pressedColor", &Selectable::pressedColor);
  c.Field("disabledColor", &Selectable::disabledColor);
}
VANTOR_COMPONENT(Selectable, engine::Component);

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && CanvasGroupState::Of(gameObject()).interactable;
}

Graphic* Selectable::stateGraphic() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return gameObject().GetComponent<Graphic>();
}

Color Selectable::stateColor() const {
  // The order ranks the states: disabled hides the other two, and a control both pressed and
  // hovered shows as pressed.
  if (!IsInteractable()) return disabledColor;
  if (pressed_) return pressedColor;
  if (hovered_) return highlightedColor;
  return normalColor;
}

void Selectable::OnPointerDown(const PointerEventData& e) {
  if (e.button == 0 && IsInteractable()) pressed_ = true;
}

void Selectable::OnDisable() {
  // Without this, a control disabled in the middle of a press could come back still looking
  // pressed.
  hovered_ = pressed_ = false;
}

}  // namespace engine::ui
