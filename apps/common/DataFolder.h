#pragma once
// The device's data folder as the engine programs check it at start-up: a folder whose settings
// store cannot be opened (cannot be made, cannot be written, holds a file that is not ours)
// stops the program before it says it is ready, rather than losing every save on the way.
#include <cstdio>

#include "engine/core/World.h"

namespace apps {

// True when the world's settings store opened; otherwise names the folder on stderr (the store
// has logged why) and answers false.
inline bool DataFolderUsable(engine::World& world, const char* program) {
  engine::World::Scope scope(world);
  if (world.settings()) return true;
  std::fprintf(stderr, "%s: the data folder %s cannot be used; name another with --data\n", program,
               world.options().dataFolder.c_str());
  return false;
}

}  // namespace apps
