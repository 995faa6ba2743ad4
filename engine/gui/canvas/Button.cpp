/*
 * Sends pointer clicks and calls from code through Press, the one place where the interactable
 * check stands before onClick.
 */
#include "engine/gui/canvas/Button.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/gui/canvas/Text.h"

namespace engine::ui {

void Button::Describe(ClassBuilder<Button>& c) { c.Field("onClick", &Button::onClick); }
VANTOR_COMPONENT(Button, engine::ui::Selectable);

void Button::OnPointerClick(const PointerEventData& e) {
  if (e.button == 0) Press();
}

void Button::Press() {
  if (!IsInteractable()) return;
  onClick.Invoke();
}

// Looked up in the hierarchy on each call; a button with no Text gives an empty string.
std::string Button::label() const {
  Text* text = gameObject().GetComponentInChildren<Text>();
  return text ? text->shownText() : std::string{};
}

}  // namespace engine::ui
