// The 2D layer drawn for real: a window on a private X server with Mesa's software GL, the
// painter's fills, pictures, clips and text drawn through the renderer and read back.
#include "engine/gui/GuiGlRenderer.h"

#include <gtest/gtest.h>

#include "engine/gui/Painter.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "tests/support/Devices.h"
#include "tests/support/Xvfb.h"

namespace engine {
namespace {

bool Near(Color c, Color want) {
  return std::abs(c.r - want.r) < 0.1f && std::abs(c.g - want.g) < 0.1f && std::abs(c.b - want.b) < 0.1f;
}

TEST(GuiGlRenderer, DrawsFillsPicturesClipsAndTextIntoTheWindow) {
  if (support::Xvfb::Find().empty()) GTEST_SKIP() << "Xvfb is not installed";
  std::string error;
  auto xvfb = support::Xvfb::Start(320, 240, error);
  ASSERT_TRUE(xvfb) << error;
  xvfb->ExportDisplay();
  support::IgnoreSystemLeaks systemLeaks;  // D-Bus and Mesa keep a little for the process's life
  support::Devices devices(1);
  World::Scope scope(devices[0]);
  Window window;
  WindowOptions options;
  options.title = "gui test";
  options.width = 320;
  options.height = 240;
  options.vsync = false;
  options.resizable = false;
  ASSERT_TRUE(window.Create(options, error)) << error;

  const Color black{0, 0, 0, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
  Painter2D painter;
  painter.Fill({0, 0, 320, 240}, black);
  painter.Fill({10, 10, 50, 50}, red);
  painter.Image({100, 10, 50, 50}, Texture::Solid(blue, 4));
  painter.PushClip({200, 10, 20, 50});
  painter.Fill({200, 10, 100, 50}, green);
  painter.PopClip();
  painter.Text({10, 100, 300, 60}, "MMMM 玩家", 40, {1, 1, 1, 1});

  GuiGlRenderer renderer;
  ASSERT_TRUE(renderer.Render(painter, window.width(), window.height()));
  EXPECT_GE(renderer.drawCalls(), 2) << "the picture and the clipped fill need calls of their own";
  Image image = window.ReadPixels();
  struct Case {
    const char* what;
    int x, y;
    Color want;
  } cases[] = {
      {"fill", 30, 30, red},          {"picture", 120, 30, blue},  {"inside the clip", 210, 30, green},
      {"outside the clip", 260, 30, black}, {"untouched", 300, 200, black},
  };
  for (const Case& c : cases) {
    Color got = image.At(c.x, c.y);
    EXPECT_TRUE(Near(got, c.want)) << c.what << ": " << got.r << " " << got.g << " " << got.b;
  }
  int lit = 0;
  for (int y = 100; y < 160; ++y)
    for (int x = 10; x < 310; ++x) lit += image.At(x, y).r > 0.5f;
  EXPECT_GT(lit, 200) << "the text left no mark";
  // A second frame through the same renderer draws the same.
  ASSERT_TRUE(renderer.Render(painter, window.width(), window.height()));
  EXPECT_TRUE(Near(window.ReadPixels().At(30, 30), red));
}

}  // namespace
}  // namespace engine
