#pragma once
// GUIKillBadge: one line of the kill feed, a copy of the feed's template row.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine::ui {
class Text;
}

namespace game {

class GUIKillBadge : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> KillText;  // the line (rich text: the kill type is coloured)
  float timeTemp = 0;                      // game time at which the line was made

  static void Describe(engine::ClassBuilder<GUIKillBadge>& c);
};

}  // namespace game
