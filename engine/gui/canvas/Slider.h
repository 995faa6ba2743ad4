#pragma once
// Slider: a value between minValue and maxValue shown as a filled bar: fillImage's fillAmount
// and/or fillRect's right anchor follow the normalised value. While interactable, pressing or
// dragging on it sets the value from the pointer's position across its rectangle (left is
// minValue). onValueChanged gets the new value after every change.
#include "engine/gui/canvas/Image.h"
#include "engine/gui/canvas/RectTransform.h"
#include "engine/gui/canvas/Selectable.h"
#include "engine/gui/canvas/UIEvent.h"

namespace engine::ui {

class Slider : public Selectable, public DragHandler {
 public:
  static void Describe(ClassBuilder<Slider>& c);

  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  Ref<Image> fillImage;
  Ref<RectTransform> fillRect;
  UIEvent<float> onValueChanged;

  float value() const { return value_; }
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  // 0..1 between minValue and maxValue (0 when they are equal).
  float normalizedValue() const;
  void SetNormalizedValue(float normalized);

  void OnEnable() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;

 private:
  float Clamped(float value) const;
  void FromPointer(const PointerEventData& e);
  void Refresh();

  float value_ = 0;  // authored as "value"
};

}  // namespace engine::ui
