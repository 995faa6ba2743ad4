#pragma once
// ObjectsSpawner: keeps up to ObjMax plain objects (scenery, not network objects) around
// itself. Each peer runs its own and makes its own copies; nothing travels. Every timeSpawn
// seconds it makes one attempt, as an ItemSpawner does; a full spawner waits for room without
// restarting its interval.
//
// Its area is its own scale (SpawnArea); a copy stands on the ground below its point, raised by
// Offset, upright. The ground test applies whatever PlaceOnGround says.
#include <vector>

#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/ai/SpawnedList.h"

namespace game {

class ObjectsSpawner : public engine::Component {
 public:
  bool SpawnOnStart = true;         // one attempt when it starts
  float timeSpawn = 120;            // seconds between attempts
  std::vector<engine::Prefab> Obj;  // templates to choose from
  int ObjMax = 3;                   // most of its copies standing at once
  engine::Vec3 Offset{0, 0.1f, 0};  // added to the ground point
  bool PlaceOnGround = true;        // authored; the copies are put on the ground in any case

  // One attempt: nothing while ObjMax copies stand; otherwise a copy of a template drawn at
  // random, and the interval starts again.
  void Spawn();
  engine::Vec3 DetectGround(engine::Vec3 position) const;
  // Forgets the copies that are gone and counts the rest.
  int ObjectExistCheck();
  int ObjectsNumber() const { return objectsNumber_; }
  const SpawnedList& itemList() const { return itemList_; }

  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<ObjectsSpawner>& c);

 private:
  double timeTemp_ = 0;
  int objectsNumber_ = 0;
  SpawnedList itemList_;
};

}  // namespace game
