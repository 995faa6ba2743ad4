#pragma once
// ValueBar: a bar of the HUD. Each frame the filled rectangle Bar is made background width /
// ValueMax × Value wide (its height kept), and ValueText shows CustomText when that is not empty,
// else Value as a number. A ValueMax of 0 or less, or a Value below 0, draws the bar empty.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::ui {
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game {

class ValueBar : public engine::Component {
 public:
  engine::Ref<engine::ui::RectTransform> Bar;    // the filled rectangle
  engine::Ref<engine::ui::RectTransform> BarBG;  // the background rectangle
  float Value = 50;
  float ValueMax = 100;
  engine::Ref<engine::ui::Text> ValueText;
  std::string CustomText;

  // The filled width over a background this wide; 0 for a maximum of 0 or less, a value below 0
  // or anything not finite.
  static float FilledWidth(float background, float value, float valueMax);
  // A value as the bar's text shows it: up to seven significant digits, no trailing zeros.
  static std::string NumberText(float value);

  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<ValueBar>& c);
};

}  // namespace game
