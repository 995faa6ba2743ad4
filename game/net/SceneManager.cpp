/*
 * Lets authored content fill the level list and registers the component type.
 */
#include "game/net/SceneManager.h"

namespace game {

void SceneManager::Describe(engine::ClassBuilder<SceneManager>& c) {
  c.Field("LevelPresets", &SceneManager::LevelPresets);
}

VANTOR_COMPONENT(SceneManager, engine::net::NetworkBehaviour);

}  // namespace game
