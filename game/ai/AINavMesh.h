#pragma once
// AINavMesh: builds the level's navmesh (the NavMeshSurface on the same object, authored with
// buildOnStart off) where the brains walk, the server, when the level starts: the geometry is
// gathered on the main thread, the navmesh built on worker threads while the game plays on. The
// log says when it starts and (the navigation's own line) when it is ready; brains spawned before
// it is ready wait where they stand. Clients build none: their zombies are the server's poses.
#include "engine/core/Component.h"

namespace game {

class AINavMesh : public engine::Component {
 public:
  void OnStart() override;
};

}  // namespace game
