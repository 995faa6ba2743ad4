#pragma once
// Rotation: keeps its object turning, Axis degrees a second about its own x, y and z axes
// (a slow turn about its up axis by default: a sign, a pickup on show).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class Rotation : public engine::Component {
 public:
  engine::Vec3 Axis{0, 1, 0};

  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<Rotation>& c);
};

}  // namespace game
