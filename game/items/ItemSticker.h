#pragma once
// ItemSticker: an attachment point on a character's body for one kind of model (an
// ItemEquipment).
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/items/EquipType.h"

namespace game {

class ItemSticker : public engine::Component {
 public:
  EquipType equipType = EquipType::None;
  bool Primary = false;                 // preferred among several points of one kind
  int ItemIndex = -1;                   // catalog index of the attached item, or -1
  engine::Vec3 RotationOffset{0};       // Euler degrees added to the point's rotation

  static void Describe(engine::ClassBuilder<ItemSticker>& c);
};

}  // namespace game
