/*
 * Holds what drawn canvas elements share: the fields a scene can set, the channel-by-channel
 * colour product, and texture lookup through the device's render assets.
 */
#include "engine/gui/canvas/Graphic.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/render/RenderAssets.h"

namespace engine::ui {

void Graphic::Describe(ClassBuilder<Graphic>& c) {
  c.Field("color", &Graphic::color);
  c.Field("raycastTarget", &Graphic::raycastTarget);
}
VANTOR_COMPONENT(Graphic, engine::Component);

// White leaves the other colour unchanged; alphas multiply too, so 0.5 over 0.5 gives 0.25.
Color MultiplyColor(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

std::shared_ptr<Texture> Graphic::LoadTexture(const std::string& name) {
  if (name.empty()) return nullptr;
  std::string error;  // the render assets log a missing picture once and remember it
  return RenderAssets::Of(world()).LoadTexture(name, error);
}

}  // namespace engine::ui
