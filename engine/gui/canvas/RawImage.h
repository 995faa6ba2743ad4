#pragma once
// RawImage: a texture shown whole or in part (uvRect: x, y, width, height in 0..1, v = 0 the
// picture's first row), tinted by the colour; a plain fill without one.
#include <memory>
#include <string>

#include "engine/gui/canvas/Graphic.h"

namespace engine::ui {

class RawImage : public Graphic {
 public:
  static void Describe(ClassBuilder<RawImage>& c);

  std::string texture;  // asset name; "" for none
  Vec4 uvRect{0, 0, 1, 1};

  std::shared_ptr<Texture> shownTexture();
  void SetTexture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }
  void SetTexture(const std::string& assetName) {
    texture_ = nullptr;
    texture = assetName;
  }

  void Paint(Painter2D& painter, const Rect& rect, float unitScale, Color color) override;

 private:
  std::shared_ptr<Texture> texture_;
};

}  // namespace engine::ui
