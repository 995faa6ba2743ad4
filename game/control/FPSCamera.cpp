/*
 * Registers the first-person camera component and lets templates set its camera and item-view
 * references by name.
 */
#include "game/control/FPSCamera.h"

#include "engine/content/ComponentRegistry.h"

namespace game {

void FPSCamera::Describe(engine::ClassBuilder<FPSCamera>& c) {
  c.Field("MainCamera", &FPSCamera::MainCamera);
  c.Field("FPSItemView", &FPSCamera::FPSItemView);
}

VANTOR_COMPONENT(FPSCamera, engine::Component);

}  // namespace game
