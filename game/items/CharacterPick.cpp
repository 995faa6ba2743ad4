/*
 * Registers CharacterPick as an engine component, with Player as its one described field.
 */
#include "game/items/CharacterPick.h"

#include "engine/content/ComponentRegistry.h"

namespace game {

void CharacterPick::Describe(engine::ClassBuilder<CharacterPick>& c) { c.Field("Player", &CharacterPick::Player); }

VANTOR_COMPONENT(CharacterPick, engine::Component);

}  // namespace game
