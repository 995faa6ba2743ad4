#pragma once
// CharacterHUDCanvas: the heads-up display of the local character.
#include "engine/core/Component.h"

namespace game {

class CharacterHUDCanvas : public engine::Component {};

}  // namespace game
