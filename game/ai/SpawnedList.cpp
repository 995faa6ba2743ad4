/*
 * Holds spawned objects by reference and prunes them on request. An entry stays until the next
 * Recount, so size() may include objects already gone.
 */
#include "game/ai/SpawnedList.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/net/NetworkSystem.h"

namespace game {

void SpawnedList::Add(engine::GameObject* object) {
  if (object) objects_.emplace_back(object);
}

int SpawnedList::Recount(const std::function<bool(engine::GameObject&)>& gone) {
  std::erase_if(objects_, [&](const engine::Ref<engine::GameObject>& o) {
    engine::GameObject* object = o.get();
    // The null test comes first, so the callback is given existing objects only.
    return !object || (gone && gone(*object));
  });
  return size();
}

bool SpawnedList::ServerHere(const engine::Component& spawner) {
  auto* net = spawner.world().GetSystem<engine::net::NetworkSystem>();
  // With neither side active there is no session to defer to.
  if (!net || (!net->serverActive() && !net->clientActive())) return true;
  return net->serverActive();
}

}  // namespace game
