/*
 * Registers the popup as a component; its behaviour is inline in the class.
 */
#include "game/ui/menus/Popup.h"

namespace game {

VANTOR_COMPONENT(Popup, engine::Component);

}  // namespace game
