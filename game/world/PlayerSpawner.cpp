#include "game/world/PlayerSpawner.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace game {

engine::Vec3 PlayerSpawner::SpawnPoint() {
  engine::Vec3 scale = transform().localScale();
  int halfX = int(scale.x * 0.5f);  // toward zero
  int halfZ = int(scale.z * 0.5f);
  engine::Vec3 point = transform().position() + engine::Vec3(float(engine::Random::Range(-halfX, halfX)), 0,
                                                             float(engine::Random::Range(-halfZ, halfZ)));
  return DetectGround(point);
}

engine::Vec3 PlayerSpawner::DetectGround(engine::Vec3 point) {
  engine::RaycastHit hit;
  if (engine::Raycast(point, engine::Vec3(0, -1, 0), 1000, hit)) return hit.point + Offset;
  return point;
}

engine::Vec3 PlayerSpawner::FindASpawnPoint(int spawner) {
  std::vector<PlayerSpawner*> markers = engine::FindObjectsOfType<PlayerSpawner>();
  if (markers.empty()) return engine::Vec3(0);
  if (spawner < 0 || spawner >= int(markers.size())) spawner = engine::Random::Range(0, int(markers.size()));
  return markers[size_t(spawner)]->transform().position();
}

void PlayerSpawner::Describe(engine::ClassBuilder<PlayerSpawner>& c) { c.Field("Offset", &PlayerSpawner::Offset); }

VANTOR_COMPONENT(PlayerSpawner, engine::Component);

}  // namespace game
