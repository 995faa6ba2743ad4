#pragma once
// StyleManager: the GUI skins of the immediate-mode screens. GetSkin(i) answers Skins[i]; a
// negative index the first skin; an index past the end, or any index of an empty list, none,
// which GUI::skin takes as the default skin.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/gui/Gui.h"

namespace game {

class StyleManager : public engine::Component {
 public:
  std::vector<std::shared_ptr<engine::GUISkin>> Skins;

  std::shared_ptr<engine::GUISkin> GetSkin(int i) const;

  static void Describe(engine::ClassBuilder<StyleManager>& c);
};

}  // namespace game
