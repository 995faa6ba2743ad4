#pragma once
// CharacterHUDCanvas: the heads-up display of the local character.
#include "engine/content/ComponentRegistry.h"

namespace game {

class CharacterHUDCanvas : public engine::Component {};

}  // namespace game
