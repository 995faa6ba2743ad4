#include "game/hud/CharacterHUDCanvas.h"

#include "engine/content/ComponentRegistry.h"

namespace game {

VANTOR_COMPONENT(CharacterHUDCanvas, engine::Component);

}  // namespace game
