#pragma once
// CharacterPick: a hand collider of a character (tag "Mao"): tells the items it touches who picks
// them up.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class CharacterPick : public engine::Component {
 public:
  engine::Ref<engine::GameObject> Player;  // the character's object
  static void Describe(engine::ClassBuilder<CharacterPick>& c);
};

}  // namespace game
