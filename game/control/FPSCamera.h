#pragma once
// FPSCamera: marks the first-person view of a character: the camera the player sees through and
// the object holding the first-person item models. It has no behaviour of its own.
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"

namespace game {

class FPSCamera : public engine::Component {
 public:
  engine::Ref<engine::Camera> MainCamera;
  engine::Ref<engine::GameObject> FPSItemView;

  static void Describe(engine::ClassBuilder<FPSCamera>& c);
};

}  // namespace game
