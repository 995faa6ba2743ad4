#pragma once
// DragIconHanddle: on the picture that follows the pointer during a drag. After every frame it
// removes its picture when the pointer is locked (back in the game) or what was dragged is gone.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace game {

class DragIconHanddle : public engine::Component {
 public:
  engine::Ref<engine::GameObject> Owner;  // the dragged slot or button

  void OnLateUpdate() override;
  static void Describe(engine::ClassBuilder<DragIconHanddle>&) {}
};

}  // namespace game
