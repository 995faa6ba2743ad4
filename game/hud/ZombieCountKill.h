#pragma once
// ZombieCountKill: one zombie kill for the combo counter, counted when its object starts (one
// such object is made for each zombie killed).
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
}

namespace game {

class ZombieCountKill : public engine::Component {
 public:
  engine::Ref<engine::GameObject> ComboKills;  // the scene object named "ComboKills"

  // Looks up "ComboKills" and counts the kill there; nothing without it.
  void OnStart() override;
};

}  // namespace game
