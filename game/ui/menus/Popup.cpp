#include "game/ui/menus/Popup.h"

#include "engine/content/ComponentRegistry.h"

namespace game {

VANTOR_COMPONENT(Popup, engine::Component);

}  // namespace game
