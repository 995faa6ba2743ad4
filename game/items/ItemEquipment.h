#pragma once
// ItemEquipment: a model that attaches to a character's ItemSticker of its kind; Action() plays
// its effect (the base does nothing).
#include "engine/core/Component.h"
#include "game/items/EquipType.h"

namespace game {

class ItemEquipment : public engine::Component {
 public:
  EquipType itemType = EquipType::None;
  virtual void Action() {}

  static void Describe(engine::ClassBuilder<ItemEquipment>& c);
};

}  // namespace game
