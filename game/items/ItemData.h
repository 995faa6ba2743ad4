#pragma once
// ItemData: an item lying in the world, some units of one catalog item.
#include "engine/net/NetworkBehaviour.h"

namespace game {

class ItemData : public engine::net::NetworkBehaviour {
 public:
  SyncVar<int> Quantity{this, 1};  // bit 1: the units this object stands for
  SyncVar<int> NumTag{this, -1};   // bit 2: per-unit tag (a weapon's loaded rounds); -1 for none
};

}  // namespace game
