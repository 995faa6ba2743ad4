#include "game/ai/EnemySpawner.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "game/combat/DamageManager.h"
#include "game/core/Vantor.h"
#include "game/net/GameNetwork.h"
#include "game/world/SpawnArea.h"

namespace game {

namespace {
// A dead enemy lies until its body replaces it: it no longer holds a place.
bool Dead(engine::GameObject& enemy) {
  DamageManager* life = enemy.GetComponent<DamageManager>();
  return life && (!life->IsAlive || life->HP.get() <= 0);
}
}  // namespace

void EnemySpawner::OnCreate() {
  if (auto* identity = gameObject().GetComponent<engine::net::NetworkIdentity>()) identity->ServerOnly = true;
  // A client builds the enemies the server spawns from these templates. The spawner itself
  // never starts there (it stays hidden), so it tells the network layer now.
  if (auto* net = world().GetSystem<engine::net::NetworkSystem>())
    for (const engine::Prefab& enemy : Objectman) net->RegisterPrefab(enemy);
}

void EnemySpawner::OnStart() {
  indexSpawn_ = DrawTemplate();
  timetemp_ = engine::Time::timeAsDouble();
}

int EnemySpawner::DrawTemplate() const { return engine::Random::Range(0, int(Objectman.size())); }

engine::Vec3 EnemySpawner::DetectGround(engine::Vec3 position) const {
  return GroundBelow(position).value_or(position);
}

int EnemySpawner::ObjectExistCheck() {
  objectsNumber_ = spawnList_.Recount(Dead);
  return objectsNumber_;
}

bool EnemySpawner::PlayerNear() const {
  engine::Vec3 here = transform().position();
  float reach = transform().localScale().x;
  for (engine::GameObject* player : world().FindGameObjectsWithTag(PlayerTag))
    if (glm::distance(player->transform().position(), here) < reach) return true;
  return false;
}

void EnemySpawner::OnUpdate() {
  OnActive = false;
  if (!SpawnedList::ServerHere(*this)) return;
  if (PlayerEnter && !PlayerNear()) return;
  OnActive = true;
  ObjectExistCheck();
  double now = engine::Time::timeAsDouble();
  if (objectsNumber_ >= MaxObject || now <= timetemp_ + TimeSpawn) return;
  const bool filled = indexSpawn_ >= 0 && indexSpawn_ < int(Objectman.size()) && Objectman[size_t(indexSpawn_)];
  if (!filled) {
    indexSpawn_ = DrawTemplate();  // an empty slot: draw again next frame instead of stopping for good
    return;
  }
  timetemp_ = now;
  GameNetwork* network = Vantor::gameNetwork();
  if (network) {
    engine::Vec3 point = DetectGround(SpawnAreaPoint(transform()));
    spawnList_.Add(network->RequestSpawnObject(Objectman[size_t(indexSpawn_)], point, engine::math::Identity()));
  }
  indexSpawn_ = DrawTemplate();
}

void EnemySpawner::Describe(engine::ClassBuilder<EnemySpawner>& c) {
  c.Field("Objectman", &EnemySpawner::Objectman);
  c.Field("TimeSpawn", &EnemySpawner::TimeSpawn);
  c.Field("MaxObject", &EnemySpawner::MaxObject);
  c.Field("PlayerTag", &EnemySpawner::PlayerTag);
  c.Field("PlayerEnter", &EnemySpawner::PlayerEnter);
}

VANTOR_COMPONENT(EnemySpawner, engine::net::NetworkBehaviour);

}  // namespace game
