/*
 * Stores a world's pixel size and reads it back; the getters without a parameter use the thread's
 * current world and fall back to 1280 × 720.
 */
#include "engine/core/Screen.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

int Screen::width() {
  const World* world = World::current();
  return world ? width(*world) : 1280;
}

int Screen::height() {
  const World* world = World::current();
  return world ? height(*world) : 720;
}

int Screen::width(const World& world) { return world.screenWidth_; }
int Screen::height(const World& world) { return world.screenHeight_; }

void Screen::SetSize(World& world, int width, int height) {
  world.screenWidth_ = std::max(1, width);
  world.screenHeight_ = std::max(1, height);
  // Systems get the clamped size: SetSize(world, 0, 600) reports 1 × 600.
  for (const auto& [type, system] : world.systems_) system->ScreenChanged(world.screenWidth_, world.screenHeight_);
}

}  // namespace engine
