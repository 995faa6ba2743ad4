#pragma once
// Ladder: a trigger volume the player climbs. Each physics step a player's capsule stays inside
// it, the player's forward input climbs (backward descends) at the input's value in units per
// second, with gravity off while on it. Needs a trigger collider on the same object.
#include "engine/core/Component.h"

namespace game {

class Ladder : public engine::Component {
 public:
  void OnTriggerStay(engine::Collider& other) override;
};

}  // namespace game
