/*
 * Hands the level's collected geometry to the NavMeshSurface beside it at start, on the device
 * that decides for the AI, and does nothing elsewhere.
 */
#include "game/ai/AINavMesh.h"

#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshSurface.h"
#include "game/ai/AIAuthority.h"

namespace game {

void AINavMesh::OnStart() {
  engine::NavMeshSurface* surface = gameObject().GetComponent<engine::NavMeshSurface>();
  if (!surface || !AIDecidesOn(world())) return;
  engine::NavGeometry geometry = engine::NavGeometry::Collect(world());
  world().log().Write("NavMeshSurface '" + surface->name() + "': building the navmesh from " +
                      std::to_string(geometry.triangleCount()) + " triangles in the background");
  // The move gives the geometry up to the build, so its triangle count is read for the log first.
  surface->Build(std::move(geometry));
}

VANTOR_COMPONENT(AINavMesh, engine::Component);

}  // namespace game
