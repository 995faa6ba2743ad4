/*
 * Turns the object a little each frame, scaling Axis by the frame's time so the speed does not
 * depend on the frame rate.
 */
#include "game/world/Rotation.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace game {

void Rotation::OnUpdate() { transform().Rotate(Axis * engine::Time::deltaTime()); }

void Rotation::Describe(engine::ClassBuilder<Rotation>& c) { c.Field("Axis", &Rotation::Axis); }

VANTOR_COMPONENT(Rotation, engine::Component);

}  // namespace game
