/*
 * Works out, per world, the range of food, drink and health amounts the catalog's consumables can
 * apply. The result is kept in a world system and rebuilt when the catalog pointer changes: each
 * item's effect is cloned under one holder, the amounts of its ApplyFood components widen the
 * bounds, and the holder is destroyed at the end.
 */
#include "game/characters/ConsumableLimits.h"

#include <algorithm>

#include "engine/content/Assets.h"
#include "engine/core/GameObject.h"
#include "game/characters/ApplyFood.h"
#include "game/characters/ConsumableEffects.h"
#include "game/core/Vantor.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"

namespace game {

namespace {

void Widen(NeedBounds& bounds, int num) {
  // Bounds only grow: from {-1, 0}, the amounts 25 and -5 leave {-5, 25}.
  bounds.least = std::min(bounds.least, num);
  bounds.most = std::max(bounds.most, num);
}

}  // namespace

void ConsumableLimits::Widen(ConsumableBounds& bounds, int food, int drink, int health) {
  game::Widen(bounds.food, food);
  game::Widen(bounds.drink, drink);
  game::Widen(bounds.health, health);
}

const ConsumableBounds& ConsumableLimits::Of(engine::World& world) {
  ConsumableLimits* self = world.GetSystem<ConsumableLimits>();
  if (!self) self = &world.AddSystem<ConsumableLimits>();
  ItemManager* catalog = Vantor::itemManager();
  // The flag is needed beside the pointer: without a catalog both pointers are null from the
  // start, and the defaults would never be read in.
  if (self->read_ && self->catalog_ == catalog) return self->bounds_;
  self->read_ = true;
  self->catalog_ = catalog;
  self->bounds_ = {};
  if (!catalog) {
    const ApplyFood defaults;
    Widen(self->bounds_, defaults.FoodPlus, defaults.DrinkPlus, defaults.HealthPlus);
    return self->bounds_;
  }
  engine::GameObject* holder = world.CreateObject("ConsumableLimits");
  // Must come before the first clone, or effects could start.
  holder->SetActive(false);
  for (int i = 0; i < catalog->Count(); ++i) {
    ItemData* item = catalog->GetItem(i);
    engine::Prefab effect = item ? ConsumableEffects::EffectOf(*item) : engine::Prefab();
    if (!effect) continue;
    engine::GameObject* copy = world.assets().Instantiate(effect, engine::Vec3(0), engine::math::Identity(), holder);
    if (!copy) continue;
    for (ApplyFood* food : copy->GetComponentsInChildren<ApplyFood>(true))
      Widen(self->bounds_, food->FoodPlus, food->DrinkPlus, food->HealthPlus);
  }
  world.Destroy(holder);
  return self->bounds_;
}

}  // namespace game
