/*
 * Draws a character's values as gauges at the bottom of the screen. OnStart fetches the
 * components, the skin and the pictures once. OnGui then reads the live values on every pass,
 * turns each value and its maximum into a share with Fraction, and gives it to DrawGauge, which
 * places the pieces with GaugeAt.
 */
#include "game/hud/CharacterHUD.h"

#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSkinAsset.h"
#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/GamePicture.h"
#include "game/hud/StyleManager.h"

namespace game {

// For example k = 1, h = 600 and fraction 0.5 give x = 180: the icon at (220, 535), the background
// at (280, 545) and on it a bar 50 wide, half of the background's 100.
CharacterHUD::Gauge CharacterHUD::GaugeAt(int k, float h, float fraction) {
  const float x = 180.f * float(k);
  return {{x + 40, h - 65, 50, 50}, {x + 100, h - 55, 100, 30}, {x + 100, h - 55, fraction * 100, 30},
          {x + 110, h - 55, 200, 30}};
}

float CharacterHUD::Fraction(int value, int max) {
  // Tested before dividing, so a maximum of 0 never becomes a divisor. The casts below keep the
  // fraction: 30 of 120 gives 0.25, where integer division would give 0.
  if (max <= 0 || value <= 0) return 0;
  return float(value) / float(max);
}

void CharacterHUD::OnStart() {
  character = gameObject().GetComponent<CharacterSystem>();
  living_ = gameObject().GetComponent<CharacterLiving>();
  // A skin already set is kept; the style manager is asked only when there is none.
  if (!Skin)
    if (StyleManager* styles = world().FindObjectOfType<StyleManager>()) Skin = styles->GetSkin(0);
  engine::World& w = world();
  iconHP_ = LoadPicture(w, Icon_HP, "HUD");
  iconFood_ = LoadPicture(w, Icon_Food, "HUD");
  iconWater_ = LoadPicture(w, Icon_Water, "HUD");
  bg_ = LoadPicture(w, Bg, "HUD");
  barFood_ = LoadPicture(w, Bar_Food, "HUD");
  barWater_ = LoadPicture(w, Bar_Water, "HUD");
  barHealth_ = LoadPicture(w, Bar_Health, "HUD");
}

void CharacterHUD::DrawGauge(int k, const std::shared_ptr<engine::Texture>& icon, const std::string& text,
                             float fraction, const std::shared_ptr<engine::Texture>& bar) {
  // Worked out at each draw from the current screen height, so the gauges stay at the bottom when
  // it changes.
  const Gauge g = GaugeAt(k, float(engine::Screen::height()), fraction);
  // Later draws cover earlier ones, so the order is background, bar, text. A picture that is
  // missing is skipped and the text is still drawn.
  if (icon) engine::GUI::DrawTexture(g.icon, icon);
  if (bg_) engine::GUI::DrawTexture(g.background, bg_);
  if (bar) engine::GUI::DrawTexture(g.bar, bar);
  // A copy, so the alignment and font size set here do not change the label style of the skin
  // itself.
  engine::GUIStyle style = engine::GUI::skin->label;
  style.alignment = engine::TextAnchor::UpperLeft;
  style.fontSize = 22;
  engine::GUI::Label(g.text, text, style);
}

void CharacterHUD::OnGui() {
  if (!character) return;
  // Has to come before DrawGauge, which takes its label style from the current skin.
  engine::GUI::skin = Skin;
  const int hp = character->HP.get(), hpMax = character->HPmax.get();
  DrawGauge(0, iconHP_, std::to_string(hp) + " %", Fraction(hp, hpMax), barHealth_);
  // Without a CharacterLiving on the object, only the health gauge is drawn.
  if (CharacterLiving* living = living_.get()) {
    DrawGauge(1, iconFood_, std::to_string(living->Hungry.get()), Fraction(living->Hungry, living->HungryMax), barFood_);
    DrawGauge(2, iconWater_, std::to_string(living->Water.get()), Fraction(living->Water, living->WaterMax), barWater_);
  }
}

// The loaded textures and living_ are not listed, because OnStart obtains them from these names
// and from the object.
void CharacterHUD::Describe(engine::ClassBuilder<CharacterHUD>& c) {
  c.Field("character", &CharacterHUD::character);
  c.Field("Icon_HP", &CharacterHUD::Icon_HP);
  c.Field("Icon_Armor", &CharacterHUD::Icon_Armor);
  c.Field("Icon_Food", &CharacterHUD::Icon_Food);
  c.Field("Icon_Water", &CharacterHUD::Icon_Water);
  c.Field("Bg", &CharacterHUD::Bg);
  c.Field("Bar_Food", &CharacterHUD::Bar_Food);
  c.Field("Bar_Water", &CharacterHUD::Bar_Water);
  c.Field("Bar_Health", &CharacterHUD::Bar_Health);
  c.Field("Skin", &CharacterHUD::Skin);
}

VANTOR_COMPONENT(CharacterHUD, engine::Component);

}  // namespace game
