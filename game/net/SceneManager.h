#pragma once
// SceneManager: the authored list of playable levels, reached as Vantor::sceneManager(); the
// menus' level list reads it. It has no synchronised state and no behaviour of its own.
#include <vector>

#include "engine/net/NetworkBehaviour.h"
#include "game/net/LevelPreset.h"

namespace game {

class SceneManager : public engine::net::NetworkBehaviour {
 public:
  std::vector<LevelPreset> LevelPresets;

  static void Describe(engine::ClassBuilder<SceneManager>& c);
};

}  // namespace game
