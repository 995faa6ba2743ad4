/*
 * Turns a pointer position, or a value set from code, into a number within the slider's range and
 * shows it on the fill image and fill rectangle. Pointer events pass through FromPointer and
 * SetNormalizedValue to SetValue, which stores, redraws and then notifies. OnEnable and
 * SetValueWithoutNotify store and redraw but stay silent.
 */
#include "engine/gui/canvas/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace engine::ui {

void Slider::Describe(ClassBuilder<Slider>& c) {
  c.Field("minValue", &Slider::minValue);
  c.Field("maxValue", &Slider::maxValue);
  c.Field("wholeNumbers", &Slider::wholeNumbers);
  c.Field("value", &Slider::value_);
  c.Field("fillImage", &Slider::fillImage);
  c.Field("fillRect", &Slider::fillRect);
  c.Field("onValueChanged", &Slider::onValueChanged);
}
VANTOR_COMPONENT(Slider, engine::ui::Selectable);

float Slider::Clamped(float v) const {
  // The ends are sorted because minValue may exceed maxValue, and std::clamp needs them in order.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

// A reversed range works too: from 10 to 0, a value of 2.5 gives -7.5 / -10 = 0.75.
float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::SetValue(float v) {
  float next = Clamped(v);
  // An unchanged value stops here, so a listener that sets the same value again starts no loop.
  if (next == value_) return;
  value_ = next;
  Refresh();
  onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Clamped(v);
  Refresh();
}

void Slider::SetNormalizedValue(float n) { SetValue(minValue + (maxValue - minValue) * n); }

void Slider::OnEnable() {
  value_ = Clamped(value_);
  Refresh();
}

void Slider::Refresh() {
  float n = normalizedValue();
  if (Image* image = fillImage.get()) image->fillAmount = n;
  if (RectTransform* rt = fillRect.get()) {
    rt->anchorMin.x = 0;
    rt->anchorMax.x = n;
  }
}

void Slider::FromPointer(const PointerEventData& e) {
  if (e.button != 0 || !IsInteractable()) return;
  RectTransform* rt = gameObject().GetComponent<RectTransform>();
  if (!rt) return;
  Rect r = rt->screenRect();
  // The negated test turns away a NaN width as well as zero.
  if (!(r.width > 0)) return;
  SetNormalizedValue(std::clamp((e.position.x - r.x) / r.width, 0.f, 1.f));
}

void Slider::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  FromPointer(e);
}

void Slider::OnDrag(const PointerEventData& e) { FromPointer(e); }

}  // namespace engine::ui
