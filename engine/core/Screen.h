#pragma once
// The current world's screen in pixels (its GuiSystem's); 1280 × 720 until the window or a test
// says otherwise, and outside a world.
namespace engine {

class World;

struct Screen {
  static int width();
  static int height();
  // Also tells the world's input the size, for touch positions.
  static void SetSize(World& world, int width, int height);
};

}  // namespace engine
