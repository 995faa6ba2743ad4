#pragma once
// LevelPreset: one playable level as the menus list it. Authored as an object of texts,
//   {"LevelName": "Zombie Land", "Detail": "...", "SceneName": "zombieland", "Icon": "..."}
// where every key may be left out and any other key is an error.
#include <string>

#include "engine/content/FieldCodec.h"

namespace game {

struct LevelPreset {
  std::string LevelName;  // shown name
  std::string Detail;     // description
  std::string SceneName;  // the scene loaded when this level is hosted
  std::string Icon;       // asset name of the level's picture
};

}  // namespace game

namespace engine {
template <>
struct FieldCodec<game::LevelPreset> {
  static const char* Name() { return "level preset"; }
  static bool Read(const nlohmann::json& value, game::LevelPreset& out, FieldContext& ctx);
};
}  // namespace engine
