#pragma once
// ItemCrafterManager: the crafting manager.
#include "engine/core/Component.h"

namespace game {

class ItemCrafterManager : public engine::Component {};

}  // namespace game
