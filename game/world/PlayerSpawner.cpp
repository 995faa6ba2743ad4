/*
 * Turns markers into positions in two separate ways: FindASpawnPoint gives a marker's bare
 * position, while SpawnPoint draws a point from the marker's scaled area and drops it to the
 * ground through the SpawnArea functions.
 */
#include "game/world/PlayerSpawner.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/world/SpawnArea.h"

namespace game {

engine::Vec3 PlayerSpawner::SpawnPoint() { return DetectGround(SpawnAreaPoint(transform())); }

engine::Vec3 PlayerSpawner::DetectGround(engine::Vec3 point) { return DropToGround(point, Offset); }

engine::Vec3 PlayerSpawner::FindASpawnPoint(int spawner) {
  std::vector<PlayerSpawner*> markers = engine::FindObjectsOfType<PlayerSpawner>();
  if (markers.empty()) return engine::Vec3(0);
  // With 3 markers, 0 to 2 pick directly, while -1 or 3 is replaced by a random index from 0 to 2.
  if (spawner < 0 || spawner >= int(markers.size())) spawner = engine::Random::Range(0, int(markers.size()));
  return markers[size_t(spawner)]->transform().position();
}

void PlayerSpawner::Describe(engine::ClassBuilder<PlayerSpawner>& c) { c.Field("Offset", &PlayerSpawner::Offset); }

VANTOR_COMPONENT(PlayerSpawner, engine::Component);

}  // namespace game
