/*
 * Derives the name of an effect template from an item's template name, loads that template and
 * clones it at the character's pose. Each step passes an empty result on, so an item without an
 * effect ends as nullptr.
 */
#include "game/characters/ConsumableEffects.h"

#include <filesystem>

#include "engine/content/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/characters/CharacterSystem.h"
#include "game/items/ItemData.h"

namespace game {

std::string ConsumableEffects::EffectName(std::string_view itemTemplate) {
  if (itemTemplate.empty()) return "";
  const size_t slash = itemTemplate.rfind('/');
  // Only the part after the last slash is kept, so "templates/items/Medical/Bandage" gives
  // "templates/effects/Bandage"; a name without a slash is kept whole.
  return "templates/effects/" + std::string(slash == std::string_view::npos ? itemTemplate : itemTemplate.substr(slash + 1));
}

engine::Prefab ConsumableEffects::EffectOf(const ItemData& item) {
  const std::string name = EffectName(item.gameObject().templateName());
  if (name.empty() || !engine::content::Assets::IsSafeName(name)) return {};
  engine::content::Assets& assets = item.world().assets();
  // Tested before loading, so an item without an effect never reaches LoadTemplate.
  if (!std::filesystem::exists(assets.folder() / (name + ".json"))) return {};
  std::string error;
  return assets.LoadTemplate(name, error);
}

engine::GameObject* ConsumableEffects::Use(CharacterSystem& character, const ItemData& item) {
  engine::Prefab effect = EffectOf(item);
  if (!effect) return nullptr;
  engine::Transform& at = character.transform();
  return character.world().assets().Instantiate(effect, at.position(), at.rotation(), &character.gameObject());
}

}  // namespace game
