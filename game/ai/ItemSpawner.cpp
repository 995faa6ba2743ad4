/*
 * Makes item pickups on a timer, up to a limit. OnStartServer and OnUpdate both lead to Spawn,
 * which checks for the server, recounts the list, draws a template, looks up its units and asks
 * the network for a pickup at a ground point. The result goes into itemList_, which the next
 * recount reads. Only Spawn moves timeTemp_, the start of the current interval.
 */
#include "game/ai/ItemSpawner.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/net/NetworkIdentity.h"
#include "game/core/Vantor.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"
#include "game/net/GameNetwork.h"
#include "game/world/SpawnArea.h"

namespace game {

namespace {
// The units and tag a template is authored with, as the catalog's copy of it holds them; one
// untagged unit for a template the catalog does not list.
struct Units {
  int numTag = -1;
  int quantity = 1;
};
Units UnitsOf(const engine::Prefab& item) {
  ItemManager* catalog = Vantor::itemManager();
  const ItemData* record = catalog ? catalog->GetItem(catalog->GetIndexByTemplate(item.name())) : nullptr;
  if (!record) return {};
  return {record->NumTag.get(), record->Quantity.get()};
}
}  // namespace

void ItemSpawner::OnCreate() {
  if (auto* identity = gameObject().GetComponent<engine::net::NetworkIdentity>()) identity->ServerOnly = true;
}

void ItemSpawner::OnStartServer() {
  if (SpawnOnStart) Spawn();
}

void ItemSpawner::OnUpdate() {
  // While the spawner is full, timeTemp_ stays put and Spawn is tried every frame. With timeTemp_
  // at 50 and 120 seconds, tries begin after 170; if room opens at 200, the pickup comes then.
  if (engine::Time::timeAsDouble() > timeTemp_ + timeSpawn) Spawn();
}

engine::Vec3 ItemSpawner::DetectGround(engine::Vec3 position) const { return DropToGround(position, Offset); }

int ItemSpawner::ObjectExistCheck() {
  objectsNumber_ = itemList_.Recount();
  return objectsNumber_;
}

void ItemSpawner::Spawn() {
  if (!SpawnedList::ServerHere(*this)) return;
  if (ObjectExistCheck() >= ItemMax) return;
  double now = engine::Time::timeAsDouble();
  // Leaves before an index is drawn from an empty list, and restarts the interval so the next look
  // is a full timeSpawn away.
  if (Item.empty()) {
    timeTemp_ = now;
    return;
  }
  const engine::Prefab& item = Item[size_t(engine::Random::Range(0, int(Item.size())))];
  if (GameNetwork* network = Vantor::gameNetwork()) {
    Units units = UnitsOf(item);
    engine::Vec3 point = DetectGround(SpawnAreaPoint(transform()));
    itemList_.Add(network->RequestSpawnItem(item, units.numTag, units.quantity, point, engine::math::Identity()));
  }
  // Reached without a network manager too, so that case also waits a whole interval.
  timeTemp_ = now;
}

void ItemSpawner::Describe(engine::ClassBuilder<ItemSpawner>& c) {
  c.Field("SpawnOnStart", &ItemSpawner::SpawnOnStart);
  c.Field("timeSpawn", &ItemSpawner::timeSpawn);
  c.Field("Item", &ItemSpawner::Item);
  c.Field("ItemMax", &ItemSpawner::ItemMax);
  c.Field("Offset", &ItemSpawner::Offset);
}

VANTOR_COMPONENT(ItemSpawner, engine::net::NetworkBehaviour);

}  // namespace game
