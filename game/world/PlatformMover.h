#pragma once
// PlatformMover: carries its object to and fro along `Travel` from where it starts, a full
// round trip every `Period` seconds, easing at both ends. It moves on the physics step, so a
// character standing on it rides along (the motor follows the ground it stands on).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class PlatformMover : public engine::Component {
 public:
  engine::Vec3 Travel{0, 4, 0};
  float Period = 8;

  void OnStart() override;
  void OnPhysicsStep() override;
  static void Describe(engine::ClassBuilder<PlatformMover>& c);

 private:
  engine::Vec3 start_{0};
  float clock_ = 0;
};

}  // namespace game
