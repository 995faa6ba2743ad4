#pragma once
// Image: a picture (the sprite, tinted by the colour) or, without one, a plain colour fill.
// A Filled image shows only fillAmount (0..1) of itself, cut along fillMethod from fillOrigin:
// the value bars of the HUD.
#include <memory>
#include <string>

#include "engine/gui/canvas/Graphic.h"

namespace engine::ui {

class Image : public Graphic {
 public:
  static void Describe(ClassBuilder<Image>& c);

  enum class Type : int { Simple = 0, Filled = 1 };
  enum class FillMethod : int { Horizontal = 0, Vertical = 1 };

  std::string sprite;  // asset name of the picture ("textures/icons/axe.png"); "" for none
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;  // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top
  float fillAmount = 1;

  // The picture drawn: the one set in code, else the authored asset.
  std::shared_ptr<Texture> spriteTexture();
  void SetSprite(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
  void SetSprite(const std::string& assetName) {
    texture_ = nullptr;
    sprite = assetName;
  }

  void Paint(Painter2D& painter, const Rect& rect, float unitScale, Color color) override;

 private:
  std::shared_ptr<Texture> texture_;
};

// The part of `rect` (and of the picture's uv) a fill amount shows.
void FilledPart(const Rect& rect, Image::FillMethod method, int origin, float amount, Rect& shown, Rect& uv);

}  // namespace engine::ui
