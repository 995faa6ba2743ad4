/*
 * Scans the world's LevelBounds components afresh on each call and copies the first enabled,
 * well-formed one into a plain Box; nothing is cached.
 */
#include "game/world/LevelBounds.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"

namespace game {

LevelBounds::Box LevelBounds::Of(engine::World& world) {
  for (LevelBounds* authored : world.FindObjectsOfType<LevelBounds>()) {
    if (!authored->isActiveAndEnabled()) continue;
    Box box{authored->Min, authored->Max};
    // Equal corners pass, so a box may be flat on an axis. One bad axis rejects the whole box, and
    // the search moves on to the next component.
    bool usable = engine::math::IsFinite(box.min) && engine::math::IsFinite(box.max) && box.min.x <= box.max.x &&
                  box.min.y <= box.max.y && box.min.z <= box.max.z;
    if (usable) return box;
  }
  return Box{};
}

void LevelBounds::Describe(engine::ClassBuilder<LevelBounds>& c) {
  c.Field("Min", &LevelBounds::Min);
  c.Field("Max", &LevelBounds::Max);
}

VANTOR_COMPONENT(LevelBounds, engine::Component);

}  // namespace game
