#include "game/hud/CharacterHUDCanvas.h"

namespace game {

VANTOR_COMPONENT(CharacterHUDCanvas, engine::Component);

}  // namespace game
