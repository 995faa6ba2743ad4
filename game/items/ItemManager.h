#pragma once
// ItemManager: the item catalog of the game.
#include "engine/content/ComponentRegistry.h"

namespace game {

class ItemManager : public engine::Component {};

}  // namespace game
