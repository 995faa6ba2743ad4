/*
 * Turns the "Play" message into a running level, handing LevelScene to the game manager when there
 * is one and to the current world otherwise.
 */
#include "game/ui/menus/StartPage.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/core/Vantor.h"
#include "game/net/GameManager.h"

namespace game {

VANTOR_COMPONENT(StartPage, engine::Component);

void StartPage::Describe(engine::ClassBuilder<StartPage>& c) {
  c.Field("LevelScene", &StartPage::LevelScene);
  c.Message("Play", &StartPage::Play);
}

void StartPage::Play() {
  // With no level chosen the button does nothing.
  if (LevelScene.empty()) return;
  if (GameManager* manager = Vantor::gameManager()) {
    manager->StartGame(LevelScene, VantorGameType::Single);
    return;
  }
  engine::World::current()->LoadScene(LevelScene);
}

}  // namespace game
