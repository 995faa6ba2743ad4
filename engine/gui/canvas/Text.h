#pragma once
// Text: a label of a canvas. fontSize is in canvas units; richText applies the colour, bold,
// italic and size tags of engine/gui/RichText.h (a malformed tag shows as typed).
// Authored alignment is the TextAnchor's number: 0 UpperLeft, 1 UpperCenter, 2 UpperRight,
// 3 MiddleLeft, 4 MiddleCenter, 5 MiddleRight, 6 LowerLeft, 7 LowerCenter, 8 LowerRight.
// Texts are not raycast targets unless authored so.
#include <string>

#include "engine/gui/canvas/Graphic.h"

namespace engine::ui {

class Text : public Graphic {
 public:
  static void Describe(ClassBuilder<Text>& c);

  Text() {
    color = {0.2f, 0.2f, 0.2f, 1};
    raycastTarget = false;
  }

  std::string text;
  float fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  bool wordWrap = true;

  void Paint(Painter2D& painter, const Rect& rect, float unitScale, Color color) override;
  std::string shownText() const override;
};

}  // namespace engine::ui
