#pragma once
// ControladorControles: the on-screen action buttons of the held item (on the first object
// tagged "Controle"); exactly one of them, or none, is shown.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class ControladorControles : public engine::Component {
 public:
  engine::Ref<engine::GameObject> Axe;      // melee weapons
  engine::Ref<engine::GameObject> Granada;  // throwing items
  engine::Ref<engine::GameObject> Item;     // using and placing items

  // 0 none, 1 Granada, 2 Axe, 3 Item; any other mode changes nothing.
  void GRND(int mode);
  static void Describe(engine::ClassBuilder<ControladorControles>& c);
};

}  // namespace game
