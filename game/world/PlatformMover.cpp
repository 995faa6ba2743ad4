#include "game/world/PlatformMover.h"

#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Time.h"

namespace game {

VANTOR_COMPONENT(PlatformMover, engine::Component);

void PlatformMover::Describe(engine::ClassBuilder<PlatformMover>& c) {
  c.Field("Travel", &PlatformMover::Travel);
  c.Field("Period", &PlatformMover::Period);
}

void PlatformMover::OnStart() { start_ = transform().position(); }

void PlatformMover::OnPhysicsStep() {
  if (!(Period > 0)) return;
  clock_ = std::fmod(clock_ + engine::Time::fixedDeltaTime(), Period);
  // 0 at the start, 1 at the far end, back to 0: a cosine eases the turns.
  float along = 0.5f - 0.5f * std::cos(clock_ / Period * 6.2831853f);
  transform().SetPosition(start_ + Travel * along);
}

}  // namespace game
