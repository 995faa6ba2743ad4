#pragma once
// GameMenuCanvas: the actions of the in-game menu's canvas page. Its buttons also close the page
// through the HUD (which opens and closes it with Escape).
#include "engine/core/Component.h"

namespace game {

class GameMenuCanvas : public engine::Component {
 public:
  // The look input is locked again.
  void Resume();
  // Leaves the game for the menu: GameManager.QuitGame, when there is a game manager.
  void Disconnect();

  static void Describe(engine::ClassBuilder<GameMenuCanvas>& c);
};

}  // namespace game
