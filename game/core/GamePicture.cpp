/*
 * Loads a texture by asset name and logs the loader's reason on failure; callers must be ready for
 * a null result.
 */
#include "game/core/GamePicture.h"

#include "engine/core/World.h"
#include "engine/render/Texture.h"

namespace game {

std::shared_ptr<engine::Texture> LoadPicture(engine::World& world, const std::string& name, const std::string& what) {
  if (name.empty()) return nullptr;
  std::string error;
  auto texture = engine::Texture::Load(world, name, error);
  if (!texture) world.log().Write(what + " picture " + name + " not shown: " + error);
  return texture;
}

}  // namespace game
