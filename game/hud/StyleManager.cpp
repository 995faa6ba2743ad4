/*
 * Hands out GUI skins from a list by index.
 */
#include "game/hud/StyleManager.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/gui/GuiSkinAsset.h"

namespace game {

std::shared_ptr<engine::GUISkin> StyleManager::GetSkin(int i) const {
  if (Skins.empty()) return nullptr;
  if (i < 0) return Skins.front();
  // Negative indices have returned by now; the cast would turn -1 into a huge number.
  return size_t(i) < Skins.size() ? Skins[size_t(i)] : nullptr;
}

void StyleManager::Describe(engine::ClassBuilder<StyleManager>& c) { c.Field("Skins", &StyleManager::Skins); }

VANTOR_COMPONENT(StyleManager, engine::Component);

}  // namespace game
