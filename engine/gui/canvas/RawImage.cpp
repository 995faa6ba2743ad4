/*
 * Registers the image's fields and paints its rectangle: the tinted texture, or a plain fill when
 * there is none.
 */
#include "engine/gui/canvas/RawImage.h"

#include "engine/content/ComponentRegistry.h"

namespace engine::ui {

void RawImage::Describe(ClassBuilder<RawImage>& c) {
  c.Field("texture", &RawImage::texture);
  c.Field("uvRect", &RawImage::uvRect);
}
VANTOR_COMPONENT(RawImage, engine::ui::Graphic);

std::shared_ptr<Texture> RawImage::shownTexture() {
  // A texture object set from code wins over the asset name; setting a name clears it again.
  if (texture_) return texture_;
  return LoadTexture(texture);
}

void RawImage::Paint(Painter2D& painter, const Rect& rect, float, Color c) {
  if (rect.empty()) return;
  if (auto t = shownTexture()) painter.Image(rect, std::move(t), c, {uvRect.x, uvRect.y, uvRect.z, uvRect.w});
  else painter.Fill(rect, c);
}

}  // namespace engine::ui
