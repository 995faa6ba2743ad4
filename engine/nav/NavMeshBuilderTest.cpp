// Building navmeshes from triangles: walkable ground around obstacles, refused inputs, cancelling.
#include <gtest/gtest.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/nav/NavMeshBuilder.h"

namespace {

using engine::NavBuildSettings;
using engine::NavGeometry;
using engine::Vec2;
using engine::Vec3;

// A 40 x 40 m floor at y = 0 with a 4 x 3 x 4 m box standing at the origin.
NavGeometry FloorWithBox() {
  NavGeometry g;
  g.AddQuad({-20, -20}, {20, 20}, 0);
  g.AddBox({0, 1.5f, 0}, {4, 3, 4});
  return g;
}

struct QueryDeleter {
  void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

// The navmesh point within `extents` of `p`, if any.
bool NearestPoint(const dtNavMesh& mesh, Vec3 p, Vec3 extents, Vec3* found = nullptr) {
  // The query borrows `mesh` and lives only for this call. Its pool of 256 search nodes is ample,
  // since no path is searched here.
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
  if (dtStatusFailed(query->init(&mesh, 256))) return false;
  dtQueryFilter filter;
  dtPolyRef ref = 0;
  float out[3];
  const float center[3] = {p.x, p.y, p.z}, half[3] = {extents.x, extents.y, extents.z};
  // Detour reports success even when no polygon lies in the box and leaves `ref` at 0, so the
  // status alone doesn't show that a point was found.
  if (dtStatusFailed(query->findNearestPoly(center, half, &filter, &ref, out)) || !ref) return false;
  // Detour may answer a point outside the box (its candidate polygons overlap it by bounds only).
  if (std::abs(out[0] - p.x) > extents.x || std::abs(out[2] - p.z) > extents.z) return false;
  if (found) *found = {out[0], out[1], out[2]};
  return true;
}

// The quad brings 4 vertices and 2 triangles (6 indices), so the appended mesh's indices 0, 1, 2
// must come out as 4, 5, 6. The box shows up only in `solids`, which is why neither count includes
// it.
TEST(NavGeometry, AppendedMeshesKeepTheirOwnIndexingAndBoxesStaySolid) {
  NavGeometry g;
  g.AddQuad({0, 0}, {1, 1}, 0);
  g.Append({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
  g.AddBox({1, 2, 3}, {2, -4, 6});
  EXPECT_EQ(g.vertexCount(), 4u + 3u);
  ASSERT_EQ(g.triangleCount(), 2u + 1u);
  EXPECT_EQ(std::vector<int>(g.triangles.begin() + 6, g.triangles.end()), (std::vector<int>{4, 5, 6}));
  ASSERT_EQ(g.solids.size(), 1u);
  // Centre (1, 2, 3) with half extents (1, 2, 3) spans (0, 0, 0) to (2, 4, 6), whatever the sign
  // of the size.
  EXPECT_EQ(g.solids[0].min, Vec3(0, 0, 0)) << "a negative size still spans its extent";
  EXPECT_EQ(g.solids[0].max, Vec3(2, 4, 6));
}

class NavMeshBuildByTileSize : public ::testing::TestWithParam<int> {};

TEST_P(NavMeshBuildByTileSize, FloorIsWalkableAroundTheBoxButNotUnderIt) {
  NavBuildSettings s;
  s.tileSize = GetParam();
  engine::NavMeshBuildResult r = engine::BuildNavMesh(FloorWithBox(), s);
  ASSERT_TRUE(r.mesh) << r.error;
  EXPECT_GE(r.tiles, 1);
  EXPECT_GT(r.polygons, 0);

  Vec3 at;
  ASSERT_TRUE(NearestPoint(*r.mesh, {-10, 0, 0}, {0.2f, 0.5f, 0.2f}, &at)) << "open floor";
  EXPECT_NEAR(at.y, 0, 0.3f);
  // The box covers -2 to 2 in x and z, so both points lie in its footprint, one at the centre and
  // one near a corner. A hit is tolerated only if it is the box top at y = 3.
  for (Vec3 inside : {Vec3(0, 0, 0), Vec3(1.5f, 0, -1.5f)}) {
    const bool found = NearestPoint(*r.mesh, inside, {0.2f, 0.5f, 0.2f}, &at);
    EXPECT_TRUE(!found || at.y > 2.5f) << "ground inside the box's footprint at " << inside.x << ", " << at.y;
  }
  // The wall is at x = 2 and the default agentRadius of 0.5 pushes the mesh back to about x = 2.5,
  // while this search reaches only 2.15.
  EXPECT_FALSE(NearestPoint(*r.mesh, {2.05f, 0, 0}, {0.1f, 0.5f, 0.1f})) << "hugging the box's wall";
  // With the radius taken off each side, the 4 x 4 m top keeps about 3 x 3 m. Those 9 square
  // metres are above the default minRegionArea of 2, so the island isn't dropped.
  ASSERT_TRUE(NearestPoint(*r.mesh, {0, 3, 0}, {0.2f, 0.5f, 0.2f}, &at)) << "the box top is walkable too";
  EXPECT_NEAR(at.y, 3, 0.3f);
}

// 0 builds one tile. At 0.3 m per cell the 40 m floor is about 134 cells wide, so 32 and 64 both
// split it into several tiles, and the same points must hold across their seams.
INSTANTIATE_TEST_SUITE_P(OneTileAndTiled, NavMeshBuildByTileSize, ::testing::Values(0, 32, 64));

TEST(NavMeshBuild, RefusesBadInputWithTheReason) {
  struct Case {
    const char* what;
    std::function<void(NavBuildSettings&, NavGeometry&)> spoil;
    const char* error;
  };
  const Case cases[] = {
      {"zero cell size", [](NavBuildSettings& s, NavGeometry&) { s.cellSize = 0; }, "cellSize must be above 0"},
      {"vertical slope limit", [](NavBuildSettings& s, NavGeometry&) { s.agentMaxSlope = 90; }, "agentMaxSlope"},
      {"tiny tiles", [](NavBuildSettings& s, NavGeometry&) { s.tileSize = 8; }, "tileSize must be 0 or in"},
      {"no triangles", [](NavBuildSettings&, NavGeometry& g) { g = {}; }, "no geometry to build from"},
      {"index out of range", [](NavBuildSettings&, NavGeometry& g) { g.triangles.push_back(999); },
       "names a vertex that does not exist"},
      {"only a wall", [](NavBuildSettings&, NavGeometry& g) {
         // All three corners have z = 0, so the triangle stands upright at 90 degrees, beyond the
         // default 45 degree limit. The geometry is valid but offers nothing to walk on.
         g = {};
         g.Append({0, 0, 0, 10, 0, 0, 0, 5, 0}, {0, 1, 2});
       }, "no walkable surface"},
  };
  // Each case starts from default settings and a scene that builds, so the one thing `spoil`
  // changes is the cause of the failure.
  for (const Case& c : cases) {
    NavBuildSettings s;
    NavGeometry g = FloorWithBox();
    c.spoil(s, g);
    engine::NavMeshBuildResult r = engine::BuildNavMesh(g, s);
    EXPECT_FALSE(r.mesh) << c.what;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
  }
}

TEST(NavMeshBuild, StopsWhenCancelled) {
  // The flag is set before the build starts, so the result doesn't depend on timing.
  std::atomic<bool> cancel{true};
  engine::NavMeshBuildResult r = engine::BuildNavMesh(FloorWithBox(), {}, &cancel);
  EXPECT_FALSE(r.mesh);
  EXPECT_EQ(r.error, "cancelled");
}

}  // namespace
