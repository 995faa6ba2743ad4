#pragma once
// ItemSpawner: keeps up to ItemMax item pickups lying around itself. It runs on the server
// only (its network identity is server-only) and puts each pickup into the world through the
// network game manager's item spawn request, so every client sees it; players pick them up as
// any item. Every timeSpawn seconds it makes one attempt: a full spawner waits for room without
// restarting its interval, so a pickup taken away is replaced at the next attempt.
//
// Its area is its own scale (SpawnArea); a pickup lies on the ground below its point, raised by
// Offset, upright. Each pickup holds the units and tag its template is authored with.
#include <vector>

#include "engine/content/FieldCodec.h"
#include "engine/core/Math.h"
#include "engine/net/NetworkBehaviour.h"
#include "game/ai/SpawnedList.h"

namespace game {

class ItemSpawner : public engine::net::NetworkBehaviour {
 public:
  bool SpawnOnStart = true;          // one attempt as soon as the server starts it
  float timeSpawn = 120;             // seconds between attempts
  std::vector<engine::Prefab> Item;  // item templates to choose from
  int ItemMax = 3;                   // most of its pickups lying at once
  engine::Vec3 Offset{0, 0.1f, 0};   // added to the ground point

  // One attempt (server only): nothing while ItemMax pickups lie; otherwise a pickup of a
  // template drawn at random, and the interval starts again.
  void Spawn();
  // The ground below plus Offset; the position itself, without Offset, when nothing is below.
  engine::Vec3 DetectGround(engine::Vec3 position) const;
  // Forgets the pickups that are gone (picked up or despawned) and counts the rest.
  int ObjectExistCheck();
  int ObjectsNumber() const { return objectsNumber_; }
  const SpawnedList& itemList() const { return itemList_; }

  void OnCreate() override;
  void OnStartServer() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<ItemSpawner>& c);

 private:
  double timeTemp_ = 0;
  int objectsNumber_ = 0;
  SpawnedList itemList_;
};

}  // namespace game
