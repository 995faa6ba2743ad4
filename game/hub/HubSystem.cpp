/*
 * Looks up the hub of a world: Of adds one where none exists, while Find only reads and may return
 * nullptr.
 */
#include "game/hub/HubSystem.h"

namespace game {

HubSystem& HubSystem::Of(engine::World& world) {
  if (HubSystem* hub = world.GetSystem<HubSystem>()) return *hub;
  return world.AddSystem<HubSystem>();
}

HubSystem* HubSystem::Find() {
  engine::World* world = engine::World::current();
  return world ? world->GetSystem<HubSystem>() : nullptr;
}

}  // namespace game
