#pragma once
// ItemCrafterManager: the crafting manager.
#include "engine/content/ComponentRegistry.h"

namespace game {

class ItemCrafterManager : public engine::Component {};

}  // namespace game
