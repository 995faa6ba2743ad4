#pragma once
// Graphic: a canvas element that draws something into its rectangle (Image, RawImage, Text).
// A graphic with raycastTarget is what the pointer hits; the colour's alpha is multiplied by the
// canvas groups above it, and `tint` is the colour a control (a button's state) lays over it.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/gui/Painter.h"

namespace engine {
class Texture;
}  // namespace engine

namespace engine::ui {

class Graphic : public Component {
 public:
  static void Describe(ClassBuilder<Graphic>& c);

  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
  Color tint{1, 1, 1, 1};  // set by controls, not authored

  // Draws into `rect` (pixels); `unitScale` is pixels per unit (font sizes), `color` the final
  // colour (colour × tint × group alpha).
  virtual void Paint(Painter2D& painter, const Rect& rect, float unitScale, Color color) = 0;
  // The text a control built on this graphic shows, for the recorder ("" for pictures).
  virtual std::string shownText() const { return {}; }

 protected:
  // A texture by asset name through the device's render assets (null when missing; logged
  // once by them).
  std::shared_ptr<Texture> LoadTexture(const std::string& name);
};

Color MultiplyColor(Color a, Color b);

}  // namespace engine::ui
