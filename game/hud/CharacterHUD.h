#pragma once
// CharacterHUD: the older immediate-mode HUD, drawn in the GUI pass. Three gauges along the bottom
// of the screen, 180 px apart: health, and with survival needs food and water. Each gauge is an
// icon, a background, a bar as long as its fraction of the background and the value as text.
// A gauge whose maximum is 0 or less draws its bar empty.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/gui/Gui.h"

namespace engine {
class Texture;
}  // namespace engine

namespace game {

class CharacterLiving;
class CharacterSystem;

class CharacterHUD : public engine::Component {
 public:
  engine::Ref<CharacterSystem> character;  // found on the object at start
  // Pictures, by asset name.
  std::string Icon_HP, Icon_Armor, Icon_Food, Icon_Water, Bg, Bar_Food, Bar_Water, Bar_Health;
  std::shared_ptr<engine::GUISkin> Skin;  // none: the style manager's first skin, if any

  // Gauge k's rectangles on a screen of height h, its bar filled to `fraction` (0..1).
  struct Gauge {
    engine::Rect icon, background, bar, text;
  };
  static Gauge GaugeAt(int k, float h, float fraction);
  // value / max, 0 for a maximum of 0 or less and for values below 0.
  static float Fraction(int value, int max);

  void OnStart() override;
  void OnGui() override;
  static void Describe(engine::ClassBuilder<CharacterHUD>& c);

 private:
  void DrawGauge(int k, const std::shared_ptr<engine::Texture>& icon, const std::string& text, float fraction,
                 const std::shared_ptr<engine::Texture>& bar);

  engine::Ref<CharacterLiving> living_;
  std::shared_ptr<engine::Texture> iconHP_, iconFood_, iconWater_, bg_, barFood_, barWater_, barHealth_;
};

}  // namespace game
