#pragma once
// Selectable: what the canvas controls (Button, InputField, Slider) share. A control is
// interactable when its own flag is on, it is enabled, and every canvas group above it lets
// the pointer interact. Its target graphic (by default the first graphic on its object) takes
// the colour of the control's state: normal, highlighted (hovered), pressed or disabled.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/gui/canvas/CanvasEvents.h"
#include "engine/gui/canvas/Graphic.h"

namespace engine::ui {

class Selectable : public Component,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public PointerDownHandler,
                   public PointerUpHandler {
 public:
  static void Describe(ClassBuilder<Selectable>& c);

  bool interactable = true;
  Ref<Graphic> targetGraphic;
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  bool IsInteractable() const;
  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  // The graphic that shows the state (the authored one, else the first on this object).
  Graphic* stateGraphic() const;
  virtual Color stateColor() const;

  void OnPointerEnter(const PointerEventData&) override { hovered_ = true; }
  void OnPointerExit(const PointerEventData&) override { hovered_ = false; }
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData&) override { pressed_ = false; }
  void OnDisable() override;

 private:
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace engine::ui
