#pragma once
// NavGeometry: the world-space triangles a navmesh is built from, and the program-wide list of
// providers that gather them from a level (the physics module registers one for the level's
// static colliders).
//
// Winding does not matter: a triangle is walkable when its slope, seen from either side, is within
// the surface's agentMaxSlope. Triangles are surfaces only: a closed mesh is hollow, and floor
// inside it tall enough for an agent is walkable. Boxes given as solids are filled in whole.
#include <functional>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class World;

struct NavGeometry {
  std::vector<float> vertices;  // x, y, z per vertex
  std::vector<int> triangles;   // three vertex indices per triangle
  struct Solid {
    Vec3 min, max;  // an axis-aligned box, filled; its top is walkable
  };
  std::vector<Solid> solids;

  using Provider = std::function<void(World&, NavGeometry&)>;

  size_t vertexCount() const { return vertices.size() / 3; }
  size_t triangleCount() const { return triangles.size() / 3; }
  bool empty() const { return triangles.empty() && solids.empty(); }

  // Appends a mesh whose indices count from its own first vertex.
  void Append(const std::vector<float>& xyz, const std::vector<int>& meshTriangles);
  // A solid axis-aligned box.
  void AddBox(Vec3 center, Vec3 size);
  // A flat rectangle at height y spanning [min.x, max.x] x [min.y, max.y] in x and z.
  void AddQuad(Vec2 min, Vec2 max, float y);

  // Registers a provider. Program-wide: call during static start-up only; the list is read-only
  // after, so every World reads it without locking.
  static void AddProvider(Provider provider);
  // Every provider's triangles for this world, gathered on the calling (main) thread.
  static NavGeometry Collect(World& world);
};

}  // namespace engine
