/*
 * Turns a value and its maximum into a bar width and a text: OnUpdate passes the current fields
 * through two static helpers that keep no state.
 */
#include "game/hud/ValueBar.h"

#include <charconv>
#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/gui/canvas/RectTransform.h"
#include "engine/gui/canvas/Text.h"

namespace game {

float ValueBar::FilledWidth(float background, float value, float valueMax) {
  // The negated tests also catch NaN, which fails every comparison.
  if (!(valueMax > 0) || !(value > 0)) return 0;
  // A background of 200 with 50 of 100 gives 100. Nothing clamps the top: 150 of 100 gives 300.
  const float width = background / valueMax * value;
  return std::isfinite(width) ? width : 0;
}

std::string ValueBar::NumberText(float value) {
  char buffer[32];
  // to_chars writes no terminator, so the string is cut at end.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

void ValueBar::OnUpdate() {
  if (Bar && BarBG)
    Bar->SetSizeWithCurrentAnchors(engine::ui::RectTransform::Axis::Horizontal,
                                   FilledWidth(BarBG->rect().width, Value, ValueMax));
  if (ValueText) ValueText->text = CustomText.empty() ? NumberText(Value) : CustomText;
}

void ValueBar::Describe(engine::ClassBuilder<ValueBar>& c) {
  c.Field("Bar", &ValueBar::Bar);
  c.Field("BarBG", &ValueBar::BarBG);
  c.Field("Value", &ValueBar::Value);
  c.Field("ValueMax", &ValueBar::ValueMax);
  c.Field("ValueText", &ValueBar::ValueText);
  c.Field("CustomText", &ValueBar::CustomText);
}

VANTOR_COMPONENT(ValueBar, engine::Component);

}  // namespace game
