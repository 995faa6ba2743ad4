#pragma once
// StartPage: the first page of the main menu until the full menus arrive. Its "Play" button
// sends "Play" to this object, which starts a game on one device in the chosen level.
#include <string>

#include "engine/core/Component.h"

namespace game {

class StartPage : public engine::Component {
 public:
  std::string LevelScene = "zombieland";

  // Starts a Single game through the game manager; without one (a bare test scene) loads the
  // level directly so the button still leads somewhere.
  void Play();

  static void Describe(engine::ClassBuilder<StartPage>& c);
};

}  // namespace game
