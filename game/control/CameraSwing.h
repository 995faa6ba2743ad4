#pragma once
// CameraSwing: rocks its object gently, by Speed × sin(game clock) degrees each frame.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class CameraSwing : public engine::Component {
 public:
  engine::Vec3 Speed{0, 0.01f, 0};

  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<CameraSwing>& c);
};

}  // namespace game
