#pragma once
// The look input that turns a first-person player's view toward a point, as a player's mouse
// would: how far the view still has to turn, and the "Mouse X" / "Mouse Y" axis values that
// close a part of that each frame (without overshooting the controller's sensitivity).
#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/FPSController.h"

namespace apps {

struct Look {
  bool valid = false;          // false when the point stands straight above or below the eye
  float yawError = 0;          // degrees still to turn, to the left positive
  float pitchError = 0;        // degrees still to look up
  float distance = 0;          // from the eye to the point
  float mouseX = 0, mouseY = 0;  // the axis values for this frame
};

// `self`'s view, seen from `eye`, turned toward `aim`.
inline Look LookToward(const game::CharacterSystem& self, const game::FPSController& fps, engine::Vec3 eye,
                       engine::Vec3 aim) {
  Look look;
  const engine::Vec3 to = aim - eye;
  const float flat = glm::length(engine::Vec2(to.x, to.z));
  engine::Vec3 forward = self.gameObject().transform().rotation() * engine::Vec3(0, 0, 1);
  forward.y = 0;
  if (flat < 1e-3f || glm::length(forward) < 1e-3f) return look;
  forward = glm::normalize(forward);
  const engine::Vec3 want = engine::Vec3(to.x, 0, to.z) / flat;
  look.valid = true;
  look.yawError = glm::degrees(std::atan2(glm::cross(forward, want).y, glm::dot(forward, want)));
  look.pitchError = glm::degrees(std::atan2(to.y, flat)) - fps.rotationPitch();
  look.distance = glm::length(to);
  auto stick = [](float error, float degreesPerUnit) {
    return std::clamp(0.3f * error / std::max(degreesPerUnit, 1e-3f), -1.f, 1.f);
  };
  look.mouseX = stick(look.yawError, fps.sensitivityX * fps.sensitivityXMult);
  look.mouseY = stick(look.pitchError, fps.sensitivityY * fps.sensitivityYMult);
  return look;
}

}  // namespace apps
