#pragma once
// BonusDiario: the daily bonus, a placeholder. It survives scene loads and, once the object
// named "ComboKills" is present, writes the indices of its Items to the log. Nothing is granted.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

class BonusDiario : public engine::Component {
 public:
  engine::Ref<engine::GameObject> ComboKills;           // the object named "ComboKills"
  std::vector<engine::Ref<engine::GameObject>> Items;   // what a bonus would give
  bool FimDoFor = false;                                // the items have been listed

  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<BonusDiario>& c);
};

}  // namespace game
