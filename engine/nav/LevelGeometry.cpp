// A level's navmesh stands on its static colliders: the physics world's floors, walls, boxes,
// meshes and terrain, as world-space triangles. (A closed box of triangles is hollow to the
// builder; the walkable floor inside it is walled off from the rest, so no path crosses it.)
#include "engine/nav/NavGeometry.h"
#include "engine/physics/StaticGeometry.h"

namespace engine {

namespace {
const bool kRegistered = [] {
  NavGeometry::AddProvider([](World& world, NavGeometry& geometry) {
    std::vector<float> xyz;
    std::vector<int> triangles;
    CollectStaticGeometry(world, xyz, triangles);
    const int base = int(geometry.vertices.size() / 3);
    geometry.vertices.insert(geometry.vertices.end(), xyz.begin(), xyz.end());
    for (int index : triangles) geometry.triangles.push_back(base + index);
  });
  return true;
}();
}  // namespace

}  // namespace engine
