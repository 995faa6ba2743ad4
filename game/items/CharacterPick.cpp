#include "game/items/CharacterPick.h"

namespace game {

void CharacterPick::Describe(engine::ClassBuilder<CharacterPick>& c) { c.Field("Player", &CharacterPick::Player); }

VANTOR_COMPONENT(CharacterPick, engine::Component);

}  // namespace game
