#pragma once
// The pictures the game's immediate-mode screens draw are authored as asset names.
#include <memory>
#include <string>

namespace engine {
class Texture;
class World;
}  // namespace engine

namespace game {

// The picture of that asset name; nullptr for an empty name, or (with a log line naming
// `what`) for one that cannot be loaded.
std::shared_ptr<engine::Texture> LoadPicture(engine::World& world, const std::string& name, const std::string& what);

}  // namespace game
