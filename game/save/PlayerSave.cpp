#include "game/save/PlayerSave.h"

namespace game {

VANTOR_COMPONENT(PlayerSave, engine::Component);

}  // namespace game
