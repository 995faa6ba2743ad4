#pragma once
// CharacterManager: the character roster and the character chosen to play.
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/FieldCodec.h"

namespace game {

class CharacterManager : public engine::Component {
 public:
  // The character templates a player can choose from; the order is the preset index.
  std::vector<engine::Prefab> CharacterPresets;

  static void Describe(engine::ClassBuilder<CharacterManager>& c);
};

}  // namespace game
