/*
 * Offers Resume and Disconnect as messages under those names; the first locks the pointer through
 * MouseLock, the second does nothing without a game manager.
 */
#include "game/ui/menus/GameMenuCanvas.h"

#include "engine/content/ComponentRegistry.h"
#include "game/control/MouseLock.h"
#include "game/core/Vantor.h"
#include "game/net/GameManager.h"

namespace game {

void GameMenuCanvas::Resume() { MouseLock::SetMouseLocked(true); }

void GameMenuCanvas::Disconnect() {
  if (GameManager* manager = Vantor::gameManager()) manager->QuitGame();
}

void GameMenuCanvas::Describe(engine::ClassBuilder<GameMenuCanvas>& c) {
  c.Message("Resume", &GameMenuCanvas::Resume);
  c.Message("Disconnect", &GameMenuCanvas::Disconnect);
}

VANTOR_COMPONENT(GameMenuCanvas, engine::Component);

}  // namespace game
