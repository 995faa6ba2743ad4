/*
 * Signs each canvas up with the world's CanvasSystem while it is enabled, and works out how many
 * pixels one canvas unit covers. Control runs one way: ScreenSize feeds ScaleFor, whose result
 * RootFrame hands to ScreenFrame, which divides the screen by it to get the layout area.
 */
#include "engine/gui/canvas/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/core/Screen.h"
#include "engine/gui/canvas/CanvasSystem.h"

namespace engine::ui {

void Canvas::Describe(ClassBuilder<Canvas>& c) {
  c.Field("sortingOrder", &Canvas::sortingOrder);
  c.Field("scaleMode", &Canvas::scaleMode);
  c.Field("scaleFactor", &Canvas::scaleFactor);
  c.Field("referenceResolution", &Canvas::referenceResolution);
  c.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}
VANTOR_COMPONENT(Canvas, engine::Component);

float Canvas::ScaleFor(Vec2 screen) const {
  float s = 1;
  if (scaleMode == ScaleMode::ScaleWithScreenSize) {
    if (referenceResolution.x > 0 && referenceResolution.y > 0 && screen.x > 0 && screen.y > 0) {
      // Blended in log space, so a screen twice as wide and half as high stays at 1.
      float logW = std::log2(screen.x / referenceResolution.x);
      float logH = std::log2(screen.y / referenceResolution.y);
      float match = std::clamp(matchWidthOrHeight, 0.f, 1.f);
      // At match 0.5 a 1600 × 600 screen against 800 × 600 gives logs 1 and 0, so the scale is
      // 2^0.5, about 1.41.
      s = std::exp2(logW + (logH - logW) * match);
    }
  } else {
    s = scaleFactor;
  }
  // A zero, negative, tiny or non-finite scale becomes 1, because RootFrame's size is a division
  // by it.
  return std::isfinite(s) && s > 1e-4f ? s : 1.f;
}

Vec2 Canvas::ScreenSize() { return {float(Screen::width()), float(Screen::height())}; }

float Canvas::scale() const { return ScaleFor(ScreenSize()); }

CanvasFrame Canvas::ScreenFrame(float scale) {
  Vec2 screen = ScreenSize();
  CanvasFrame frame;
  frame.local = {0, 0, screen.x / scale, screen.y / scale};
  frame.scale = Vec2(scale);
  return frame;
}

CanvasFrame Canvas::RootFrame() const { return ScreenFrame(scale()); }

void Canvas::OnEnable() { CanvasSystem::Of(world()).AddCanvas(*this); }
void Canvas::OnDisable() {
  // Without a CanvasSystem in the world there is nothing to leave.
  if (CanvasSystem* system = world().GetSystem<CanvasSystem>()) system->RemoveCanvas(*this);
}

}  // namespace engine::ui
