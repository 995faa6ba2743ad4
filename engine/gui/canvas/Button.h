#pragma once
// Button: runs onClick when clicked with the primary button (pressed and released over it
// without a drag) while interactable. onClick holds the authored actions (see UIEvent.h) and
// the listeners added in code:
//   {"type": "Button", "onClick": [{"target": "Menu", "method": "OpenPanel", "argument": "Play"}]}
//   button->onClick.AddListener([&] { ... });
// The recorder finds it by its object's name or by the text of the first Text below it.
#include "engine/gui/canvas/Selectable.h"
#include "engine/gui/canvas/UIEvent.h"

namespace engine::ui {

class Button : public Selectable, public PointerClickHandler {
 public:
  static void Describe(ClassBuilder<Button>& c);

  UIEvent<> onClick;

  void OnPointerClick(const PointerEventData& e) override;
  // What a click does, from code (nothing when not interactable).
  void Press();
  // The text it shows: the first active Text on or below it.
  std::string label() const;
};

}  // namespace engine::ui
