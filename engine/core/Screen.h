#pragma once
// The current world's screen in pixels: 1280 × 720 until the window or a test says otherwise,
// and outside a world. The window sets it; the 2D layer lays out on it and the input scales
// fingers to it, each told through WorldSystem::ScreenChanged.
namespace engine {

class World;

struct Screen {
  static int width();
  static int height();
  // One world's screen.
  static int width(const World& world);
  static int height(const World& world);
  // At least 1 × 1; every system of the world hears of it.
  static void SetSize(World& world, int width, int height);
};

}  // namespace engine
