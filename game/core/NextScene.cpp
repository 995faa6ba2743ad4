/*
 * Requests the scene load from OnStart, taking the name from a described field that authored data
 * can set.
 */
#include "game/core/NextScene.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"

namespace game {

void NextScene::OnStart() { world().LoadScene(SceneName); }

void NextScene::Describe(engine::ClassBuilder<NextScene>& c) { c.Field("SceneName", &NextScene::SceneName); }

VANTOR_COMPONENT(NextScene, engine::Component);

}  // namespace game
