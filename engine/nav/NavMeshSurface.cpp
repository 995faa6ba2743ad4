/*
 * Turns a surface's authored fields into a navmesh build and follows that build by its number.
 * Both Build overloads end in NavSystem::StartBuild, and the id it answers is kept in build_,
 * where 0 means nothing was started. The state queries, the rebuild on a scene load and the
 * withdrawal on destruction all work from that id.
 */
#include "engine/nav/NavMeshSurface.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/nav/NavSystem.h"

namespace engine {

NavBuildSettings NavMeshSurface::settings() const {
  NavBuildSettings s;
  s.cellSize = cellSize;
  s.cellHeight = cellHeight;
  s.agentHeight = agentHeight;
  s.agentRadius = agentRadius;
  s.agentMaxClimb = agentMaxClimb;
  s.agentMaxSlope = agentMaxSlope;
  s.tileSize = tileSize;
  s.minRegionArea = minRegionArea;
  s.mergeRegionArea = mergeRegionArea;
  s.maxEdgeLength = maxEdgeLength;
  s.maxSimplificationError = maxSimplificationError;
  s.detailSampleDistance = detailSampleDistance;
  s.detailSampleMaxError = detailSampleMaxError;
  s.buildThreads = buildThreads;
  return s;
}

void NavMeshSurface::Build() { Build(NavGeometry::Collect(world())); }

// Calling this again abandons a build still under way, but a navmesh already installed stays in
// use until the new one is ready.
void NavMeshSurface::Build(NavGeometry geometry) {
  build_ = NavSystem::Of(world()).StartBuild(std::move(geometry), settings(), "NavMeshSurface '" + name() + "'");
}

// Looks the system up with GetSystem, since Of would add one to the world just to answer a
// question.
bool NavMeshSurface::isBuilding() const {
  NavSystem* system = world().GetSystem<NavSystem>();
  return system && system->building(build_);
}

bool NavMeshSurface::isReady() const {
  NavSystem* system = world().GetSystem<NavSystem>();
  // readyBuild() is 0 without a navmesh, so the build_ test keeps a surface that never built from
  // matching it. During a rebuild this is false even while the earlier navmesh is still installed.
  return system && build_ != 0 && system->readyBuild() == build_;
}

void NavMeshSurface::OnStart() {
  if (buildOnStart) Build();
}

void NavMeshSurface::OnSceneLoaded(Scene&) {
  if (build_ != 0) Build();  // kept from an earlier level; a new surface builds in OnStart
}

void NavMeshSurface::OnDestroy() {
  if (NavSystem* system = world().GetSystem<NavSystem>(); system && build_ != 0) system->Withdraw(build_);
}

void NavMeshSurface::Describe(ClassBuilder<NavMeshSurface>& c) {
  c.Field("cellSize", &NavMeshSurface::cellSize);
  c.Field("cellHeight", &NavMeshSurface::cellHeight);
  c.Field("agentHeight", &NavMeshSurface::agentHeight);
  c.Field("agentRadius", &NavMeshSurface::agentRadius);
  c.Field("agentMaxClimb", &NavMeshSurface::agentMaxClimb);
  c.Field("agentMaxSlope", &NavMeshSurface::agentMaxSlope);
  c.Field("tileSize", &NavMeshSurface::tileSize);
  c.Field("minRegionArea", &NavMeshSurface::minRegionArea);
  c.Field("mergeRegionArea", &NavMeshSurface::mergeRegionArea);
  c.Field("maxEdgeLength", &NavMeshSurface::maxEdgeLength);
  c.Field("maxSimplificationError", &NavMeshSurface::maxSimplificationError);
  c.Field("detailSampleDistance", &NavMeshSurface::detailSampleDistance);
  c.Field("detailSampleMaxError", &NavMeshSurface::detailSampleMaxError);
  c.Field("buildThreads", &NavMeshSurface::buildThreads);
  c.Field("buildOnStart", &NavMeshSurface::buildOnStart);
}

VANTOR_COMPONENT(NavMeshSurface, engine::Component);

}  // namespace engine
