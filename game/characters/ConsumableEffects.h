#pragma once
// Where a consumable's effect lives. Using a catalog item clones its effect template under the
// character: the item's template "templates/items/CannedFood" has its effect in
// "templates/effects/CannedFood" (an object with ApplyFood, or FuelApplying), which acts once
// when it starts and removes itself. An item without such a template is not a consumable.
//
//   if (engine::Prefab effect = ConsumableEffects::EffectOf(*record->Item)) ...
//   ConsumableEffects::Use(character, *record->Item);   // what the inventory's "use" does
#include <string>
#include <string_view>

#include "engine/content/FieldCodec.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace game {

class CharacterSystem;
class ItemData;

class ConsumableEffects {
 public:
  ConsumableEffects() = delete;

  // "templates/effects/" + the last part of the item template's name; "" for no template.
  static std::string EffectName(std::string_view itemTemplate);
  // The effect template of the item (a catalog template or a world copy), or an empty Prefab
  // when it has none. Nothing is logged for an item without one.
  static engine::Prefab EffectOf(const ItemData& item);
  // Clones the item's effect under the character, where its component finds the character at
  // the root of its hierarchy. Answers the clone, or nullptr when the item has no effect.
  static engine::GameObject* Use(CharacterSystem& character, const ItemData& item);
};

}  // namespace game
