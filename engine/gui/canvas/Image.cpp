/*
 * Paints a rectangle as a picture or a flat colour. For a Filled image, Paint has FilledPart cut
 * the rectangle and the uv by the same share, so the picture is cropped and not squeezed. It then
 * draws the texture from spriteTexture, or a plain fill when there is none.
 */
#include "engine/gui/canvas/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/content/ComponentRegistry.h"

namespace engine::ui {

void Image::Describe(ClassBuilder<Image>& c) {
  c.Field("sprite", &Image::sprite);
  c.Field("type", &Image::type);
  c.Field("fillMethod", &Image::fillMethod);
  c.Field("fillOrigin", &Image::fillOrigin);
  c.Field("fillAmount", &Image::fillAmount);
}
VANTOR_COMPONENT(Image, engine::ui::Graphic);

std::shared_ptr<Texture> Image::spriteTexture() {
  if (texture_) return texture_;
  return LoadTexture(sprite);
}

void FilledPart(const Rect& rect, Image::FillMethod method, int origin, float amount, Rect& shown, Rect& uv) {
  // NaN would pass through the clamp, so an amount that isn't finite shows nothing.
  float f = std::isfinite(amount) ? std::clamp(amount, 0.f, 1.f) : 0.f;
  shown = rect;
  uv = {0, 0, 1, 1};
  if (method == Image::FillMethod::Horizontal) {
    shown.width = rect.width * f;
    uv.width = f;
    // Filling from the right moves the start as well: x 10, width 200 and amount 0.25 give x 160,
    // width 50 and uv.x 0.75.
    if (origin == 1) {
      shown.x = rect.x + rect.width * (1 - f);
      uv.x = 1 - f;
    }
  } else {
    shown.height = rect.height * f;
    uv.height = f;
    if (origin == 0) {  // from the bottom: screen y grows down, and so does v
      shown.y = rect.y + rect.height * (1 - f);
      uv.y = 1 - f;
    }
  }
}

void Image::Paint(Painter2D& painter, const Rect& rect, float, Color c) {
  Rect shown = rect, uv{0, 0, 1, 1};
  if (type == Type::Filled) FilledPart(rect, fillMethod, fillOrigin, fillAmount, shown, uv);
  if (shown.empty()) return;
  if (auto texture = spriteTexture()) painter.Image(shown, std::move(texture), c, uv);
  else painter.Fill(shown, c);
}

}  // namespace engine::ui
