/*
 * Registers the feed row as a component that only holds data, with its text and time as fields.
 */
#include "game/hud/GUIKillBadge.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/gui/canvas/Text.h"

namespace game {

void GUIKillBadge::Describe(engine::ClassBuilder<GUIKillBadge>& c) {
  c.Field("KillText", &GUIKillBadge::KillText);
  c.Field("timeTemp", &GUIKillBadge::timeTemp);
}

VANTOR_COMPONENT(GUIKillBadge, engine::Component);

}  // namespace game
