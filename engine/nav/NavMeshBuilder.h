#pragma once
// Builds a Detour navmesh from NavGeometry with Recast. Pure computation on its inputs: it touches
// no World, so the NavSystem runs it on a worker thread.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "engine/nav/NavGeometry.h"

class dtNavMesh;

namespace engine {

// Lengths in metres unless said otherwise.
struct NavBuildSettings {
  float cellSize = 0.3f;          // voxel width in x and z
  float cellHeight = 0.2f;        // voxel height
  float agentHeight = 2.f;        // clearance an agent needs under an overhang
  float agentRadius = 0.5f;       // walls and obstacles are kept this far from the mesh
  float agentMaxClimb = 0.4f;     // the highest step an agent walks up
  float agentMaxSlope = 45.f;     // degrees, in [0, 90)
  int tileSize = 64;              // cells per tile side; 0 builds the level as one tile
  float minRegionArea = 2.f;      // square metres; smaller islands are dropped
  float mergeRegionArea = 10.f;   // square metres; smaller regions merge into neighbours
  float maxEdgeLength = 12.f;     // polygon edges along walls are split above this
  float maxSimplificationError = 1.3f;  // cells a simplified wall may stray from the voxels
  float detailSampleDistance = 6.f;     // cells between height samples of the detail mesh
  float detailSampleMaxError = 1.f;     // cell heights the detail mesh may stray from the voxels
  int buildThreads = 0;           // threads that share the tiles; 0 picks from the machine
};

struct NavMeshDeleter {
  void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

struct NavMeshBuildResult {
  NavMeshPtr mesh;      // null when the build failed
  std::string error;    // why it failed, one line
  int tiles = 0;        // tiles holding polygons
  int polygons = 0;
  double seconds = 0;   // wall time of the build
  std::thread::id builtOn;  // the thread that ran the build
};

// Builds the navmesh. A bad setting, empty geometry or a Recast step that fails gives a result
// without a mesh and with the reason; so does `cancel` turning true (checked between tiles).
NavMeshBuildResult BuildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings,
                                const std::atomic<bool>* cancel = nullptr);

}  // namespace engine
