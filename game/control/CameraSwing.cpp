/*
 * Adds a small rotation to the object on every update; the sine changing sign turns it back, which
 * makes the swing.
 */
#include "game/control/CameraSwing.h"

#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace game {

void CameraSwing::OnUpdate() { transform().Rotate(Speed * std::sin(engine::Time::time())); }

void CameraSwing::Describe(engine::ClassBuilder<CameraSwing>& c) { c.Field("Speed", &CameraSwing::Speed); }

VANTOR_COMPONENT(CameraSwing, engine::Component);

}  // namespace game
