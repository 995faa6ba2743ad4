#include "game/ui/inventory/ItemUse.h"

#include <filesystem>
#include <string>

#include "engine/content/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemManager.h"

namespace game {

namespace {
engine::Prefab EffectOf(const ItemCollector& record) {
  ItemManager* catalog = Vantor::itemManager();
  const engine::Prefab* item = catalog ? catalog->GetPrefab(record.Index) : nullptr;
  engine::World* world = engine::World::current();
  if (!item || !*item || !world) return {};
  std::string name = item->name();
  std::string effect = "templates/effects/" + name.substr(name.rfind('/') + 1);
  // Most items have no effect: look before loading, which would log a missing template.
  if (!std::filesystem::exists(world->assets().folder() / (effect + ".json"))) return {};
  std::string error;
  return world->assets().LoadTemplate(effect, error);
}
}  // namespace

engine::GameObject* ConsumeRecord(CharacterInventory& inventory, const ItemCollectorPtr& record) {
  if (!record || !record->Item || record->Num < 1) return nullptr;
  engine::Prefab effect = EffectOf(*record);
  if (!effect) return nullptr;
  // The unit goes first: a record no longer in the list (a stale slot) gives nothing.
  if (!inventory.RemoveItemByCollector(record.get(), 1)) return nullptr;
  engine::Transform& at = inventory.transform();
  return engine::Instantiate(effect, at.position(), at.rotation(), &inventory.gameObject());
}

bool UseRecord(CharacterInventory* inventory, const ItemCollectorPtr& record) {
  if (!inventory || !record) return false;
  if (!ConsumeRecord(*inventory, record)) inventory->EquipItemByCollector(record);
  return true;
}

}  // namespace game
