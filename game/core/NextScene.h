#pragma once
// The boot scene's one job: load the next scene, as the only one, when it starts.
#include <string>

#include "engine/core/Component.h"

namespace game {

class NextScene : public engine::Component {
 public:
  std::string SceneName = "mainmenu";

  void OnStart() override;
  static void Describe(engine::ClassBuilder<NextScene>& c);
};

}  // namespace game
