/*
 * Checks the painter by reading back the commands and controls it recorded, without a window or a
 * GL context. Expected positions are computed from widths that MeasureText reports, so the layout
 * tests hold for whichever font is loaded. The later tests cover the shared font's measuring and
 * its choice of glyph set, then the number of draw calls the renderer builds from a painter's
 * commands.
 */
#include "engine/gui/Painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/gui/GuiFont.h"
#include "engine/gui/GuiGlRenderer.h"

namespace engine {
namespace {

TEST(Painter2D, LabelAlignmentPlacesTextInTheRect) {
  const Rect box{100, 100, 200, 60};
  Painter2D painter;
  // The width depends on the font, but the height is the font size: middle rows start at 100 + (60
  // - 20) / 2 = 120 and lower rows at 160 - 20 = 140.
  const float w = painter.MeasureText("Hi", 20).x;
  ASSERT_GT(w, 0);
  // Repeats the rounding that Text applies, which is what allows the exact comparison of positions
  // below.
  const float left = 100, centre = std::floor(100 + (200 - w) / 2 + 0.5f), right = std::floor(300 - w + 0.5f);
  struct Case {
    TextAnchor anchor;
    float x, y;
  } cases[] = {
      {TextAnchor::UpperLeft, left, 100},    {TextAnchor::UpperCenter, centre, 100}, {TextAnchor::UpperRight, right, 100},
      {TextAnchor::MiddleLeft, left, 120},   {TextAnchor::MiddleCenter, centre, 120}, {TextAnchor::MiddleRight, right, 120},
      {TextAnchor::LowerLeft, left, 140},    {TextAnchor::LowerCenter, centre, 140}, {TextAnchor::LowerRight, right, 140},
  };
  for (const Case& c : cases) {
    // Without this, at(0) would keep returning the command of the first case.
    painter.Clear();
    painter.Text(box, "Hi", 20, {1, 1, 1, 1}, c.anchor);
    const PaintCommand& text = painter.commands().at(0);
    EXPECT_EQ(text.bounds.x, c.x) << int(c.anchor);
    EXPECT_EQ(text.bounds.y, c.y) << int(c.anchor);
    EXPECT_FLOAT_EQ(text.bounds.width, w);
    EXPECT_FLOAT_EQ(text.bounds.height, 20);
  }
}

TEST(Painter2D, TextBreaksAtNewlinesAndWrapsAtSpaces) {
  Painter2D painter;
  // Rectangle widths are built from these. The "wrap" case has room for two words and the space
  // between them, and its first line keeps the space it broke at, hence "word word " in the
  // expected lines.
  const float word = painter.MeasureText("word", 10).x, space = painter.MeasureText(" ", 10).x;
  struct Case {
    const char* name;
    const char* text;
    float width;
    bool wrap;
    std::vector<std::string> lines;
  } cases[] = {
      {"one line", "word word", 1000, true, {"word word"}},
      {"newline", "word\nword", 1000, false, {"word", "word"}},
      {"no wrap", "word word word", word * 1.5f, false, {"word word word"}},
      {"wrap", "word word word", word * 2 + space + 1, true, {"word word ", "word"}},
      {"long word", "wordwordword", word + 1, true, {"word", "word", "word"}},
  };
  for (const Case& c : cases) {
    painter.Clear();
    painter.Text({0, 0, c.width, 100}, c.text, 10, {1, 1, 1, 1}, TextAnchor::UpperLeft, false, c.wrap);
    std::vector<std::string> lines;
    float lastY = -1;
    for (const TextSpan& span : painter.commands().at(0).spans) {
      // Spans carry no line number, so a change of y marks a new line. This works because the text
      // has a single size, which gives the spans of a line the same y. The first line is at 0, so
      // -1 can't match it.
      if (span.position.y != lastY) lines.emplace_back();
      lastY = span.position.y;
      lines.back() += span.text;
    }
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST(Painter2D, RichTextIsLaidOutInStyledSpans) {
  Painter2D painter;
  painter.Text({0, 0, 400, 40}, "Axe <color=lime>x 3</color>", 19, {1, 1, 1, 1}, TextAnchor::MiddleLeft, true);
  const PaintCommand& text = painter.commands().at(0);
  EXPECT_EQ(text.plainText, "Axe x 3");
  ASSERT_EQ(text.spans.size(), 2u);
  EXPECT_EQ(text.spans[1].text, "x 3");
  EXPECT_EQ(text.spans[1].color, (Color{0, 1, 0, 1}));
  // The second span starts where the first ends, so the space after "Axe" must count in the first
  // span's width.
  EXPECT_FLOAT_EQ(text.spans[1].position.x, text.spans[0].position.x + text.spans[0].width);
  // Without rich text the tags are shown as they are.
  painter.Text({0, 0, 400, 40}, "<b>x</b>", 19, {1, 1, 1, 1});
  // Index 1, since the painter still holds the rich text's command.
  EXPECT_EQ(painter.commands().at(1).plainText, "<b>x</b>");
}

TEST(Painter2D, ClipsNestAndUnbalancedPopsAreIgnored) {
  Painter2D painter;
  // A pop on a fresh painter must leave the bottom clip in place, or the pushes below would have
  // nothing to intersect with.
  painter.PopClip();
  painter.PushClip({0, 0, 100, 100});
  painter.PushClip({50, 50, 100, 100});
  painter.Fill({0, 0, 10, 10}, {1, 1, 1, 1});
  painter.AddControl({"Button", "b", "B", {60, 60, 10, 10}});
  // The clips cover 0..100 and 50..150 on both axes, so 50..100 is left. The fill lies outside
  // that area and is recorded all the same: the painter stores the clip and doesn't cull.
  EXPECT_EQ(painter.commands().back().clip, (Rect{50, 50, 50, 50}));
  EXPECT_EQ(painter.controls().back().clip, (Rect{50, 50, 50, 50}));
  painter.PopClip();
  painter.PopClip();
  // The third pop for two pushes.
  painter.PopClip();
  EXPECT_EQ(painter.clip(), Painter2D::Unclipped());
}

// A label over an object behind the camera gets an infinite or NaN rectangle: it draws nothing
// rather than feeding the draw list garbage.
TEST(Painter2D, RectanglesThatAreNotFiniteDrawNothing) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // Puts one bad value in each of the four fields in turn, so leaving a field out of the
  // finiteness check makes a case fail.
  const Rect bad[] = {{inf, 0, 10, 10}, {0, nan, 10, 10}, {0, 0, -inf, 10}, {0, 0, 10, nan}};
  for (const Rect& r : bad) {
    Painter2D painter;
    painter.Fill(r, {1, 1, 1, 1});
    painter.Text(r, "label", 14, {1, 1, 1, 1}, TextAnchor::MiddleCenter);
    painter.PushClip(r);
    painter.Fill({0, 0, 10, 10}, {1, 1, 1, 1});
    // The bad fill and the bad text are dropped. The one command left is the good fill, recorded
    // under the clip that the bad push made empty.
    ASSERT_EQ(painter.commands().size(), 1u);
    EXPECT_TRUE(painter.commands()[0].clip.empty()) << "a broken clip shows nothing";
  }
}

TEST(GuiFont, CoversLatinAndCjkAndMeasuresByLines) {
  const GuiFont& font = GuiFont::Shared();
  EXPECT_NE(font.source(), "") << "some font is always there";
  Painter2D painter;
  // The line break adds one line of the font size, so the height goes from 20 to 40.
  glm::vec2 one = painter.MeasureText("玩家", 20), two = painter.MeasureText("玩家\nab", 20);
  EXPECT_GT(one.x, 0);
  EXPECT_FLOAT_EQ(one.y, 20);
  EXPECT_FLOAT_EQ(two.y, 40);
  // Widths scale linearly with the font size.
  EXPECT_FLOAT_EQ(painter.MeasureText("ab", 40).x, 2 * painter.MeasureText("ab", 20).x);
  EXPECT_EQ(painter.MeasureText("", 20).x, 0);
}

TEST(GuiFont, BigLatinTextIsDrawnFromTheLargeGlyphsAndEverythingElseFromTheBase) {
  const GuiFont& font = GuiFont::Shared();
  // Skips the whole test, as the cases need a font loaded from a file.
  if (font.source() == "built-in") GTEST_SKIP() << "no font file on this machine";
  // "Play" switches to the large glyphs somewhere above 36 and no later than 56. Size alone isn't
  // enough: a single CJK character sends the whole string to the base font, as "Hi 玩家" shows,
  // while accented Latin letters stay with the large one.
  struct Case {
    const char* text;
    float size;
    bool large;
  } cases[] = {
      {"VANTOR", 110, true}, {"Play", 36, false}, {"Play", 56, true}, {"", 110, true},
      {"玩家", 110, false}, {"Hi 玩家", 110, false}, {"Ünïcødé", 80, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(font.FontFor(c.text, c.size) != font.font(), c.large) << c.text << " at " << c.size;
}

TEST(GuiGlRenderer, BuildsOneDrawCallPerClipRectangleHeadless) {
  Painter2D painter;
  painter.Fill({0, 0, 100, 100}, {1, 0, 0, 1});
  painter.Text({0, 0, 100, 20}, "menu", 14, {1, 1, 1, 1});
  painter.PushClip({10, 10, 50, 50});
  painter.Text({0, 0, 100, 20}, "clipped", 14, {1, 1, 1, 1});
  painter.PopClip();
  painter.PushClip({2000, 2000, 50, 50});  // off screen: nothing to draw
  painter.Fill({2000, 2000, 10, 10}, {1, 1, 1, 1});
  painter.PopClip();
  GuiGlRenderer renderer;
  // The fill and the first text share the unclipped rectangle and so one call, the clipped text
  // needs a second, and the off-screen fill adds none.
  EXPECT_EQ(renderer.BuildDrawList(painter, 1280, 720), 2);
  EXPECT_EQ(renderer.drawCalls(), 2);
  EXPECT_FALSE(renderer.Render(painter, 1280, 720)) << "no GL context in this test";
  // Reuses the renderer, so this also shows that the previous list isn't carried over.
  EXPECT_EQ(renderer.BuildDrawList(Painter2D(), 1280, 720), 0);
}

}  // namespace
}  // namespace engine
