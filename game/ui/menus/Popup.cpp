#include "game/ui/menus/Popup.h"

#include "engine/content/ComponentRegistry.h"

namespace game {

void Popup::Describe(engine::ClassBuilder<Popup>& c) {
  // The network game shows its failures by name: it sits below the menus.
  c.Message("ShowPopup", &Popup::ShowPopup);
}

VANTOR_COMPONENT(Popup, engine::Component);

}  // namespace game
