#pragma once
// PlayerSave: the settings-store persistence of players and characters.
#include "engine/content/ComponentRegistry.h"

namespace game {

class PlayerSave : public engine::Component {};

}  // namespace game
