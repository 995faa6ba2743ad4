#pragma once
// ItemPickup: an overridable pickup action of an object; the base does nothing.
#include "engine/core/Component.h"

namespace game {

class ItemPickup : public engine::Component {
 public:
  virtual void Pickup(engine::Component* /*inventory*/) {}
};

}  // namespace game
