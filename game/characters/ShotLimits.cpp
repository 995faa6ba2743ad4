/*
 * Derives the ceiling for one shot from the catalog's first-person templates, and meters how often
 * shots may come. CatalogShotLimits merges what the ShotSources on the cloned templates report and
 * keeps the result until the catalog pointer changes. ShotAllowance keeps its own state, a bucket
 * that refills with time and pays one unit per accepted shot.
 */
#include "game/characters/ShotLimits.h"

#include <algorithm>

#include "engine/content/Assets.h"
#include "engine/core/GameObject.h"
#include "game/core/Vantor.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"

namespace game {

void CatalogShotLimits::Widen(ShotLimits& limits, const ShotLimits& one) {
  limits.damage = std::max(limits.damage, one.damage);
  limits.pellets = std::max(limits.pellets, one.pellets);
  limits.penetrate = std::max(limits.penetrate, one.penetrate);
  limits.distance = std::max(limits.distance, one.distance);
  // Zero means no rate, so it never replaces a real one: merging 0.5, 0 and 0.1 gives 0.1.
  if (one.fireRate > 0 && (limits.fireRate <= 0 || one.fireRate < limits.fireRate)) limits.fireRate = one.fireRate;
}

const ShotLimits* CatalogShotLimits::Of(engine::World& world) {
  ItemManager* catalog = Vantor::itemManager();
  if (!catalog) return nullptr;
  CatalogShotLimits* self = world.GetSystem<CatalogShotLimits>();
  if (!self) self = &world.AddSystem<CatalogShotLimits>();
  if (self->catalog_ == catalog) return &self->limits_;
  self->catalog_ = catalog;
  self->limits_ = {};
  engine::GameObject* holder = world.CreateObject("ShotLimits");
  holder->SetActive(false);
  for (int i = 0; i < catalog->Count(); ++i) {
    ItemData* item = catalog->GetItem(i);
    if (!item || !item->ItemFPS) continue;
    engine::GameObject* copy = world.assets().Instantiate(item->ItemFPS, engine::Vec3(0), engine::math::Identity(), holder);
    if (!copy) continue;
    for (ShotSource* source : copy->GetComponentsInChildren<ShotSource>(true)) Widen(self->limits_, source->MostPerShot());
  }
  world.Destroy(holder);
  return &self->limits_;
}

bool ShotAllowance::Take(double now, float fireRate) {
  if (fireRate <= 0) return false;
  // The first call finds at_ negative and spends from the full bucket. Later, at fireRate 0.5, a
  // gap of 0.25 seconds gives back half a shot.
  if (at_ >= 0) allowance_ = std::min(kShotBurst, allowance_ + (now - at_) / double(fireRate));
  // Moved on for a refused shot too, since its refill is already added and must not count twice.
  at_ = now;
  if (allowance_ < 1) return false;
  allowance_ -= 1;
  return true;
}

}  // namespace game
