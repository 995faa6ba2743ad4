/*
 * Gathers level geometry into one shared vertex and index list, with Collect running the
 * registered providers in order on the same object, each adding to what is already there.
 */
#include "engine/nav/NavGeometry.h"

namespace engine {

namespace {
std::vector<NavGeometry::Provider>& Providers() {
  // A function-local static exists from its first use, so providers can register during static
  // start-up in whatever order files initialise.
  static std::vector<NavGeometry::Provider> providers;
  return providers;
}
}  // namespace

void NavGeometry::Append(const std::vector<float>& xyz, const std::vector<int>& meshTriangles) {
  // Taken before the insert: with 4 vertices present, mesh index 2 becomes 6. Leftover floats or
  // indices that do not fill a group of three are dropped.
  const int base = int(vertexCount());
  vertices.insert(vertices.end(), xyz.begin(), xyz.end() - long(xyz.size() % 3));
  triangles.reserve(triangles.size() + meshTriangles.size());
  for (size_t i = 0; i + 2 < meshTriangles.size(); i += 3)
    for (size_t k = 0; k < 3; ++k) triangles.push_back(base + meshTriangles[i + k]);
}

void NavGeometry::AddBox(Vec3 center, Vec3 size) {
  const Vec3 half = glm::abs(size) * 0.5f;
  solids.push_back({center - half, center + half});
}

void NavGeometry::AddQuad(Vec2 min, Vec2 max, float y) {
  Append({min.x, y, min.y, max.x, y, min.y, min.x, y, max.y, max.x, y, max.y}, {0, 2, 1, 1, 2, 3});
}

void NavGeometry::AddProvider(Provider provider) { Providers().push_back(std::move(provider)); }

NavGeometry NavGeometry::Collect(World& world) {
  NavGeometry geometry;
  for (const Provider& provider : Providers()) provider(world, geometry);
  return geometry;
}

}  // namespace engine
