#pragma once
// EnemySpawner: keeps up to MaxObject enemies alive around itself while a player is near. It
// runs on the server only (its network identity is server-only) and makes each enemy through
// the network game manager's spawn request, so every client sees it; the enemy's own brain
// does the rest.
//
// Its area is its own scale (SpawnArea): an enemy appears at a whole-unit offset drawn from it,
// on the ground below, upright. A player counts as near within scale.x of the spawner.
//
// An empty template slot is passed over (the next draw may pick a filled one), and an enemy
// that has died or gone no longer counts against MaxObject: the spawner sends a new one as soon
// as the interval allows.
#include <string>
#include <vector>

#include "engine/content/FieldCodec.h"
#include "engine/core/Math.h"
#include "engine/net/NetworkBehaviour.h"
#include "game/ai/SpawnedList.h"

namespace game {

class EnemySpawner : public engine::net::NetworkBehaviour {
 public:
  std::vector<engine::Prefab> Objectman;  // enemy templates to choose from
  float TimeSpawn = 0;                    // least seconds between two spawns
  int MaxObject = 10;                     // most of its enemies alive at once
  std::string PlayerTag = "Player";       // what marks a player for the nearness test
  bool PlayerEnter = true;                // spawn only while a player is near
  bool OnActive = false;                  // a player was near this frame (or PlayerEnter is off)

  // The first ground straight down within 1000 units; the point itself without one.
  engine::Vec3 DetectGround(engine::Vec3 position) const;
  // Forgets the enemies that are dead or gone, and counts the rest.
  int ObjectExistCheck();
  int ObjectsNumber() const { return objectsNumber_; }
  const SpawnedList& spawnList() const { return spawnList_; }

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<EnemySpawner>& c);

 private:
  bool PlayerNear() const;
  int DrawTemplate() const;

  double timetemp_ = 0;
  int indexSpawn_ = 0;
  int objectsNumber_ = 0;
  SpawnedList spawnList_;
};

}  // namespace game
