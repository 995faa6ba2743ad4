#pragma once
// Canvas: the root of a screen-space overlay of canvas elements, drawn over the 3D picture and
// under the immediate-mode GUI. Root canvases draw in sortingOrder, then in the order they were
// enabled; inside a canvas the hierarchy order is the draw order (later siblings on top).
//
// Scaling (canvas units to pixels):
//   ConstantPixelSize    one unit is scaleFactor pixels;
//   ScaleWithScreenSize  the canvas is laid out as if the screen had referenceResolution, blended
//                        between matching its width (matchWidthOrHeight 0) and its height (1).
// A Canvas below another canvas is an ordinary element of that canvas.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/gui/canvas/RectTransform.h"

namespace engine::ui {

class Canvas : public Component {
 public:
  static void Describe(ClassBuilder<Canvas>& c);

  enum class ScaleMode : int { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

  int sortingOrder = 0;
  ScaleMode scaleMode = ScaleMode::ConstantPixelSize;  // authored as 0 or 1
  float scaleFactor = 1;
  Vec2 referenceResolution{800, 600};
  float matchWidthOrHeight = 0;

  // Pixels per canvas unit for a screen of this size (always positive and finite).
  float ScaleFor(Vec2 screenSize) const;
  float scale() const;
  // The whole screen, in canvas units, for a root canvas.
  CanvasFrame RootFrame() const;
  // The screen as a frame at `scale` pixels per unit.
  static CanvasFrame ScreenFrame(float scale);
  static Vec2 ScreenSize();

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine::ui
