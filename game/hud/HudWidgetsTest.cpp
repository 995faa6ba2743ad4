// The HUD's small parts: the bar's width and text, the skins by index, the immediate-mode
// gauges' rectangles and the fade.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/World.h"
#include "game/hud/CharacterHUD.h"
#include "game/hud/FadeComponent.h"
#include "game/hud/StyleManager.h"
#include "game/hud/ValueBar.h"
#include "tests/support/Devices.h"

namespace {

TEST(ValueBarWidth, IsTheValuesShareOfTheBackgroundAndEmptyWithoutAMaximum) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float background, value, max, width;
  } cases[] = {
      {200, 25, 100, 50},   // a quarter of 200
      {200, 100, 100, 200},
      {200, 0, 100, 0},
      {200, 105, 100, 210},  // eaten past the maximum, until the next clamp
      {200, -9900, 100, 0},  // a killing blow's hit points draw an empty bar
      {200, 25, 0, 0},       // no maximum: empty, never a division by zero
      {200, 25, -10, 0},
      {200, nan, 100, 0},
      {200, 25, nan, 0},
      {200, inf, 100, 0},
  };
  // EXPECT_FLOAT_EQ fails whenever either side is NaN, so the cases with a NaN or infinite input
  // also prove that the width comes out as an ordinary zero.
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(game::ValueBar::FilledWidth(c.background, c.value, c.max), c.width)
        << c.value << " of " << c.max << " over " << c.background;
}

// Fixed six-decimal formatting would turn 0.1 into "0.100000", and a stream's default six digits
// would turn 1234567 into "1.23457e+06"; the table rules out both.
TEST(ValueBarText, ShowsTheValueInItsShortestForm) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {{25, "25"}, {2.5f, "2.5"}, {0, "0"}, {-3, "-3"}, {1234567, "1234567"}, {0.1f, "0.1"}};
  for (const Case& c : cases) EXPECT_EQ(game::ValueBar::NumberText(c.value), c.text);
}

TEST(StyleManagerSkins, ANegativeIndexIsTheFirstAndPastTheEndOrAnEmptyListIsTheDefault) {
  support::Devices devices(1);
  engine::World::Scope scope(devices[0]);
  auto* styles = devices[0].CreateObject("Styles")->AddComponent<game::StyleManager>();
  // Checked before any skin is added: with nothing in the list even a negative index has no first
  // skin to fall back on, so the answer is null.
  for (int i : {-1, 0, 5}) EXPECT_EQ(styles->GetSkin(i), nullptr) << "empty list, index " << i;
  // Two separately made skins, since shared pointers compare by address and the cases must tell
  // first from second.
  auto first = engine::GUISkin::MakeDefault(), second = engine::GUISkin::MakeDefault();
  styles->Skins = {first, second};
  struct Case {
    int index;
    std::shared_ptr<engine::GUISkin> skin;
  } cases[] = {{-1, first}, {-7, first}, {0, first}, {1, second}, {2, nullptr}, {99, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(styles->GetSkin(c.index), c.skin) << c.index;
}

// For gauge k the icon starts at x = 40 + 180k, the bar 60 further right and the text 10 beyond
// that, so k = 1 gives 220, 280 and 290. With a height of 720 the icon's y is 720 - 65 and the
// rest sit at 720 - 55. Only the bar's width follows the fraction: 0.25 of 100 is 25.
TEST(CharacterHUDGauges, StandAlongTheBottom180Apart) {
  struct Case {
    int k;
    float fraction;
    engine::Rect icon, background, bar, text;
  } cases[] = {
      {0, 1, {40, 655, 50, 50}, {100, 665, 100, 30}, {100, 665, 100, 30}, {110, 665, 200, 30}},
      {1, 0.25f, {220, 655, 50, 50}, {280, 665, 100, 30}, {280, 665, 25, 30}, {290, 665, 200, 30}},
      {2, 0, {400, 655, 50, 50}, {460, 665, 100, 30}, {460, 665, 0, 30}, {470, 665, 200, 30}},
  };
  auto same = [](engine::Rect a, engine::Rect b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  for (const Case& c : cases) {
    const game::CharacterHUD::Gauge g = game::CharacterHUD::GaugeAt(c.k, 720, c.fraction);
    EXPECT_TRUE(same(g.icon, c.icon)) << c.k;
    EXPECT_TRUE(same(g.background, c.background)) << c.k;
    EXPECT_TRUE(same(g.bar, c.bar)) << c.k;
    EXPECT_TRUE(same(g.text, c.text)) << c.k;
  }
}

// Value and maximum are integers, so 50 of 100 must be divided as floats to give 0.5 and not 0.
// Negative values and maximums of zero or less give 0.
TEST(CharacterHUDGauges, AFractionWithoutAMaximumIsEmpty) {
  struct Case {
    int value, max;
    float fraction;
  } cases[] = {{50, 100, 0.5f}, {100, 100, 1}, {0, 100, 0}, {-20, 100, 0}, {30, 0, 0}, {30, -5, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(game::CharacterHUD::Fraction(c.value, c.max), c.fraction) << c.value << "/" << c.max;
}

TEST(Fade, GlidesFromItsStartTowardItsEnd) {
  support::Devices devices(1);
  engine::GameObject* object = nullptr;
  game::FadeComponent* fade = nullptr;
  {
    engine::World::Scope scope(devices[0]);
    object = devices[0].CreateObject("Fade");
    fade = object->AddComponent<game::FadeComponent>();
    // Set before the first step, because the component takes its target from Alpha when it starts.
    fade->Alpha = 0.4f;
  }
  devices.Step();
  EXPECT_FLOAT_EQ(fade->alphaTarget(), 0.4f);  // at start, the target is where it stands
  EXPECT_FLOAT_EQ(fade->Alpha, 0.4f);
  fade->Fade(1, 0, 2);
  EXPECT_FLOAT_EQ(fade->Delay, 2);
  float last = fade->Alpha;
  // Alpha must fall in every one of these 30 steps and still be above zero afterwards, which tells
  // a glide from a jump to the end value.
  for (int i = 0; i < 30; ++i) {
    devices.Step();
    EXPECT_LT(fade->Alpha, last);
    last = fade->Alpha;
  }
  EXPECT_GT(fade->Alpha, 0);
  devices.Step(600);
  // Only closeness to the end is asked for, not an exact zero.
  EXPECT_LT(fade->Alpha, 0.01f);
  // Without a third argument Delay becomes 1 and does not keep the 2 from the earlier call.
  fade->Fade(0, 1);
  EXPECT_FLOAT_EQ(fade->Delay, 1);
  EXPECT_FLOAT_EQ(fade->alphaTarget(), 1);
}

}  // namespace
