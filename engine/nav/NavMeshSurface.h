#pragma once
// NavMeshSurface: put one in a level's scene file to give the level a navmesh. When the level
// starts it gathers the level's geometry (NavGeometry's providers) on the main thread and builds
// in the background; agents wait until the navmesh is ready. A failed build logs one line naming
// the surface and the reason, and the agents keep waiting.
//
// One navmesh per world: a second surface's build replaces the first's. A surface kept across
// loads rebuilds for each new level; a destroyed surface takes its navmesh with it.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/nav/NavMeshBuilder.h"

namespace engine {

class NavMeshSurface : public Component {
 public:
  // Authored build parameters (see NavBuildSettings for units).
  float cellSize = 0.3f;
  float cellHeight = 0.2f;
  float agentHeight = 2.f;
  float agentRadius = 0.5f;
  float agentMaxClimb = 0.4f;
  float agentMaxSlope = 45.f;
  int tileSize = 64;
  float minRegionArea = 2.f;
  float mergeRegionArea = 10.f;
  float maxEdgeLength = 12.f;
  float maxSimplificationError = 1.3f;
  float detailSampleDistance = 6.f;
  float detailSampleMaxError = 1.f;
  int buildThreads = 0;
  // Builds when the level starts. Off, the level's own code calls Build (a server that alone
  // walks agents builds, its clients do not).
  bool buildOnStart = true;

  NavBuildSettings settings() const;
  // Gathers the level's geometry now and builds from it in the background.
  void Build();
  // Builds in the background from the given triangles instead of the providers'.
  void Build(NavGeometry geometry);
  bool isBuilding() const;
  bool isReady() const;

  void OnStart() override;
  void OnSceneLoaded(Scene& scene) override;
  void OnDestroy() override;

  static void Describe(ClassBuilder<NavMeshSurface>& c);

 private:
  uint64_t build_ = 0;  // the NavSystem's number for this surface's latest build
};

}  // namespace engine
