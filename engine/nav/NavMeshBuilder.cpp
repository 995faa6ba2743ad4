// The navmesh build: check the settings, sort triangles into tiles, voxelise and polygonise each
// tile with Recast (tiles shared among a few threads), then gather the tiles into one dtNavMesh.
#include "engine/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

namespace engine {

void NavMeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }

namespace {

// Detour allocates the tile data with its own allocator, so it has to go back through dtFree and
// not delete.
struct DtBlobDeleter {
  void operator()(unsigned char* data) const { dtFree(data); }
};
using TileBlob = std::unique_ptr<unsigned char, DtBlobDeleter>;

// One overload per Recast type lets a single deleter serve RcPtr for all five. Each early return
// in BuildTile then frees whatever was allocated up to there.
struct RecastDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RecastDeleter>;

// Answers the first problem found, or an empty string when the settings pass. It runs before any
// arithmetic, since the cell sizes are divisors later on.
std::string CheckSettings(const NavBuildSettings& s) {
  auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  auto nonNegative = [](float v) { return std::isfinite(v) && v >= 0; };
  if (!positive(s.cellSize)) return "cellSize must be above 0";
  if (!positive(s.cellHeight)) return "cellHeight must be above 0";
  if (!positive(s.agentHeight)) return "agentHeight must be above 0";
  if (!nonNegative(s.agentRadius)) return "agentRadius must not be negative";
  if (!nonNegative(s.agentMaxClimb)) return "agentMaxClimb must not be negative";
  // Written as a negated range so that NaN, which fails both comparisons, is rejected as well.
  if (!(s.agentMaxSlope >= 0 && s.agentMaxSlope < 90)) return "agentMaxSlope must be in [0, 90)";
  if (s.tileSize != 0 && (s.tileSize < 16 || s.tileSize > 1024)) return "tileSize must be 0 or in [16, 1024]";
  if (!nonNegative(s.minRegionArea) || !nonNegative(s.mergeRegionArea)) return "region areas must not be negative";
  if (!nonNegative(s.maxEdgeLength) || !nonNegative(s.maxSimplificationError)) return "edge limits must not be negative";
  if (!nonNegative(s.detailSampleDistance) || !nonNegative(s.detailSampleMaxError))
    return "detail sampling must not be negative";
  return "";
}

// The layout every tile shares.
struct Plan {
  // Filled once in BuildNavMesh before the threads start and only read afterwards. BuildTile
  // copies it to set its own bounds.
  rcConfig cfg{};
  float bmin[3], bmax[3];
  int tilesX = 1, tilesZ = 1;
  float tileWorld = 0;  // tile side in metres
  std::vector<unsigned char> areas;         // per triangle
  // Tile (x, z) sits at index z * tilesX + x in both lists. A triangle or solid appears in each
  // tile whose bordered bounds it touches, so one item can be listed several times.
  std::vector<std::vector<int>> tileTris;   // per tile, triangle numbers touching it (with border)
  std::vector<std::vector<int>> tileSolids; // per tile, solid numbers touching it
};

// Null data with no error marks a tile without walkable ground, which is skipped when the navmesh
// is assembled.
struct TileOut {
  TileBlob data;
  int size = 0;
  int polygons = 0;
};

// Builds one tile; false with `error` set when a Recast step fails. An empty tile succeeds with no data.
bool BuildTile(const NavGeometry& g, const Plan& plan, int tx, int tz, TileOut& out, std::string& error) {
  const std::vector<int>& triNumbers = plan.tileTris[size_t(tz * plan.tilesX + tx)];
  const std::vector<int>& solidNumbers = plan.tileSolids[size_t(tz * plan.tilesX + tx)];
  if (triNumbers.empty() && solidNumbers.empty()) return true;
  // Passing false turns off Recast's logging and timers. Each tile has its own context, so threads
  // share none.
  rcContext ctx(false);
  rcConfig cfg = plan.cfg;
  const float border = float(cfg.borderSize) * cfg.cs;
  // The bounds are widened by the border on all four sides. With 0.3 m cells, 64-cell tiles and a
  // border of 5 cells, tile 1 covers 19.2 to 38.4 m but voxelises 17.7 to 39.9 m, which is the 74
  // cells of cfg.width.
  cfg.bmin[0] = plan.bmin[0] + float(tx) * plan.tileWorld - border;
  cfg.bmin[1] = plan.bmin[1];
  cfg.bmin[2] = plan.bmin[2] + float(tz) * plan.tileWorld - border;
  cfg.bmax[0] = plan.bmin[0] + float(tx + 1) * plan.tileWorld + border;
  cfg.bmax[1] = plan.bmax[1];
  cfg.bmax[2] = plan.bmin[2] + float(tz + 1) * plan.tileWorld + border;
  const std::string where = " in tile (" + std::to_string(tx) + ", " + std::to_string(tz) + ")";

  std::vector<int> tris;
  std::vector<unsigned char> areas;
  tris.reserve(triNumbers.size() * 3);
  areas.reserve(triNumbers.size());
  for (int t : triNumbers) {
    // Only the index triples are gathered per tile. They still refer to the shared vertex array,
    // so no vertices are copied or renumbered.
    for (int k = 0; k < 3; ++k) tris.push_back(g.triangles[size_t(t) * 3 + size_t(k)]);
    areas.push_back(plan.areas[size_t(t)]);
  }

  RcPtr<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return error = "out of memory for the heightfield" + where, false;
  if (!areas.empty() && !rcRasterizeTriangles(&ctx, g.vertices.data(), int(g.vertexCount()), tris.data(),
                                              areas.data(), int(areas.size()), *solid, cfg.walkableClimb))
    return error = "rasterising failed" + where, false;
  for (int n : solidNumbers) {
    const NavGeometry::Solid& b = g.solids[size_t(n)];
    // Takes the cells whose centre lies inside the solid. With 0.5 m cells from 0, a solid from
    // 1.0 to 2.0 gives cells 2 and 3, centred at 1.25 and 1.75. When no centre is covered, x0
    // exceeds x1 and nothing is filled.
    const int x0 = std::max(0, int(std::ceil((b.min.x - cfg.bmin[0]) / cfg.cs - 0.5f)));
    const int x1 = std::min(cfg.width - 1, int(std::floor((b.max.x - cfg.bmin[0]) / cfg.cs - 0.5f)));
    const int z0 = std::max(0, int(std::ceil((b.min.z - cfg.bmin[2]) / cfg.cs - 0.5f)));
    const int z1 = std::min(cfg.height - 1, int(std::floor((b.max.z - cfg.bmin[2]) / cfg.cs - 0.5f)));
    // The bottom rounds down and the top up: with 0.2 m steps, 0.5 to 1.1 becomes steps 2 to 6.
    const int lo = std::clamp(int(std::floor((b.min.y - cfg.bmin[1]) / cfg.ch)), 0, RC_SPAN_MAX_HEIGHT);
    const int hi = std::clamp(int(std::ceil((b.max.y - cfg.bmin[1]) / cfg.ch)), lo + 1, RC_SPAN_MAX_HEIGHT);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        if (!rcAddSpan(&ctx, *solid, x, z, (unsigned short)lo, (unsigned short)hi, RC_WALKABLE_AREA, cfg.walkableClimb))
          return error = "filling a solid failed" + where, false;
  }
  // This filter makes low obstacles walkable again, so it has to run before the ledge filter;
  // afterwards it could restore spans that one had ruled out.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return error = "compacting the heightfield failed" + where, false;
  // The compact form replaces the heightfield, which is freed early to keep each thread's peak
  // memory down.
  solid.reset();
  // Shrinks the walkable area by the agent's radius, so that an agent can be treated as a point on
  // the finished navmesh.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return error = "eroding failed" + where, false;
  // The region step grows its areas from this distance field and cannot run without it.
  if (!rcBuildDistanceField(&ctx, *chf)) return error = "the distance field failed" + where, false;
  if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
    return error = "building regions failed" + where, false;

  RcPtr<rcContourSet> contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
    return error = "tracing contours failed" + where, false;
  // Nothing walkable is left here, which counts as an empty tile and not as a failure.
  if (contours->nconts == 0) return true;
  RcPtr<rcPolyMesh> poly(rcAllocPolyMesh());
  if (!poly || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly))
    return error = "building polygons failed" + where, false;
  RcPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
  if (!detail || !rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
    return error = "building the detail mesh failed" + where, false;
  if (poly->npolys == 0) return true;
  // Vertex numbers are 16 bits wide and 0xffff is reserved as the null index. Checking here gives
  // an error that names the remedy, before the packing step would refuse the tile.
  if (poly->nverts >= 0xffff) return error = "too many vertices" + where + "; lower tileSize", false;

  // Detour's query filter passes a polygon only when its flags share a bit with the filter's
  // include flags, so a polygon left at 0 could never be walked on.
  for (int i = 0; i < poly->npolys; ++i) poly->flags[i] = poly->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

  dtNavMeshCreateParams params{};
  params.verts = poly->verts;
  params.vertCount = poly->nverts;
  params.polys = poly->polys;
  params.polyAreas = poly->areas;
  params.polyFlags = poly->flags;
  params.polyCount = poly->npolys;
  params.nvp = poly->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  // Converted back from whole cells, so Detour sees the rounded values the voxels were built with:
  // a climb of 0.5 m at 0.2 m steps is 2 steps and is passed on as 0.4 m.
  params.walkableHeight = float(cfg.walkableHeight) * cfg.ch;
  params.walkableRadius = float(cfg.walkableRadius) * cfg.cs;
  params.walkableClimb = float(cfg.walkableClimb) * cfg.ch;
  params.tileX = tx;
  // Detour calls the second axis of its tile grid y, while here it runs along world z.
  params.tileY = tz;
  params.tileLayer = 0;
  rcVcopy(params.bmin, poly->bmin);
  rcVcopy(params.bmax, poly->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return error = "packing the tile failed" + where, false;
  // From here the blob belongs to the tile's slot and is freed there unless the navmesh takes it
  // over.
  out.data.reset(data);
  out.size = size;
  out.polygons = poly->npolys;
  return true;
}

// The number of bits needed to number v items: 1 gives 0, 5 gives 3 and 9 gives 4.
int CeilLog2(unsigned v) {
  int bits = 0;
  while ((1u << bits) < v) ++bits;
  return bits;
}

}  // namespace

// Runs on the calling thread plus helpers and returns only after the helpers are joined. Failures
// come back as text in the result, with the mesh left unset. Setting cancel stops the work between
// tiles, so a tile already begun is finished first.
NavMeshBuildResult BuildNavMesh(const NavGeometry& g, const NavBuildSettings& s, const std::atomic<bool>* cancel) {
  const auto started = std::chrono::steady_clock::now();
  NavMeshBuildResult result;
  result.builtOn = std::this_thread::get_id();
  auto fail = [&](std::string why) {
    result.error = std::move(why);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Moves the shared result out, so a call to fail must be followed directly by a return.
    return std::move(result);
  };
  if (std::string bad = CheckSettings(s); !bad.empty()) return fail(bad);
  if (g.empty()) return fail("no geometry to build from");
  // The indices are checked before anything uses them, because the later loops read the vertices
  // without a check.
  for (int index : g.triangles)
    if (index < 0 || size_t(index) >= g.vertexCount()) return fail("a triangle names a vertex that does not exist");
  for (float v : g.vertices)
    if (!std::isfinite(v)) return fail("a vertex is not a finite number");

  for (const NavGeometry::Solid& b : g.solids)
    if (!std::isfinite(b.min.x + b.min.y + b.min.z + b.max.x + b.max.y + b.max.z))
      return fail("a solid is not made of finite numbers");

  Plan plan;
  if (g.vertexCount() > 0) {
    rcCalcBounds(g.vertices.data(), int(g.vertexCount()), plan.bmin, plan.bmax);
  } else {
    // Copies three floats starting at x, so Vec3 must hold x, y and z next to each other. The
    // first solid seeds the bounds when there are no vertices.
    rcVcopy(plan.bmin, &g.solids[0].min.x);
    rcVcopy(plan.bmax, &g.solids[0].max.x);
  }
  for (const NavGeometry::Solid& b : g.solids) {
    for (int k = 0; k < 3; ++k) {
      plan.bmin[k] = std::min(plan.bmin[k], b.min[k]);
      plan.bmax[k] = std::max(plan.bmax[k], b.max[k]);
    }
  }
  plan.bmax[1] += s.agentHeight;  // head room above the highest top
  rcConfig& cfg = plan.cfg;
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Height and radius round up and climb rounds down, so the navmesh never promises more room than
  // asked for. With 0.3 m cells, height 2 becomes 7, climb 0.5 becomes 1 and radius 0.5 becomes 2.
  cfg.walkableHeight = int(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = int(std::floor(s.agentMaxClimb / s.cellHeight));
  cfg.walkableRadius = int(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = int(s.maxEdgeLength / s.cellSize);
  cfg.maxSimplificationError = s.maxSimplificationError;
  // Square metres turn into cell counts: 2 square metres at 0.5 m cells are 8 cells.
  cfg.minRegionArea = int(s.minRegionArea / (s.cellSize * s.cellSize));
  cfg.mergeRegionArea = int(s.mergeRegionArea / (s.cellSize * s.cellSize));
  // Six is the most vertices Detour allows in a polygon.
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : s.cellSize * s.detailSampleDistance;
  cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
  // The rim of the voxelised area looks like an edge to the erosion and the ledge filter. The
  // border pushes that rim outside the tile, so neighbouring tiles meet without a gap.
  cfg.borderSize = cfg.walkableRadius + 3;

  int gridW = 0, gridH = 0;
  rcCalcGridSize(plan.bmin, plan.bmax, cfg.cs, &gridW, &gridH);
  // A tileSize of 0 means one square tile as long as the grid's longer side.
  cfg.tileSize = s.tileSize > 0 ? s.tileSize : std::max(gridW, gridH);
  cfg.width = cfg.height = cfg.tileSize + cfg.borderSize * 2;
  plan.tileWorld = float(cfg.tileSize) * cfg.cs;
  // Rounds up so that a partial tile covers the rest: 133 cells in tiles of 64 give (133 + 63) /
  // 64 = 3.
  plan.tilesX = std::max(1, (gridW + cfg.tileSize - 1) / cfg.tileSize);
  plan.tilesZ = std::max(1, (gridH + cfg.tileSize - 1) / cfg.tileSize);
  const int tileBits = CeilLog2(unsigned(plan.tilesX * plan.tilesZ));
  if (tileBits > 14) return fail("the level needs too many tiles; raise tileSize");
  // A Detour polygon reference shares its bits between tile and polygon numbers, so more tiles
  // leave fewer polygons in each. Nine tiles take 4 bits and leave 18, or 262144 polygons per
  // tile; the limit of 14 bits still leaves 256.
  const int polyBits = 22 - tileBits;

  // Walkable by slope from either side, so a provider's winding does not matter.
  const size_t triCount = g.triangleCount();
  const float walkableY = std::cos(s.agentMaxSlope * 3.14159265f / 180.f);
  plan.areas.resize(triCount);
  plan.tileTris.resize(size_t(plan.tilesX * plan.tilesZ));
  plan.tileSolids.resize(size_t(plan.tilesX * plan.tilesZ));
  const float border = float(cfg.borderSize) * cfg.cs;
  auto tileOf = [&](float w, float origin, int count) {
    // The clamp puts a point on the far edge, or one the border pushed outside the grid, into the
    // nearest tile.
    return std::clamp(int(std::floor((w - origin) / plan.tileWorld)), 0, count - 1);
  };
  for (size_t n = 0; n < g.solids.size(); ++n) {
    const NavGeometry::Solid& b = g.solids[n];
    // The reach is widened by the border, since a neighbouring tile voxelises that strip too and
    // must see the same geometry.
    const int x0 = tileOf(b.min.x - border, plan.bmin[0], plan.tilesX), x1 = tileOf(b.max.x + border, plan.bmin[0], plan.tilesX);
    const int z0 = tileOf(b.min.z - border, plan.bmin[2], plan.tilesZ), z1 = tileOf(b.max.z + border, plan.bmin[2], plan.tilesZ);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) plan.tileSolids[size_t(z * plan.tilesX + x)].push_back(int(n));
  }
  for (size_t t = 0; t < triCount; ++t) {
    const float* v[3];
    for (int k = 0; k < 3; ++k) v[k] = &g.vertices[size_t(g.triangles[t * 3 + size_t(k)]) * 3];
    float e0[3], e1[3], n[3];
    rcVsub(e0, v[1], v[0]);
    rcVsub(e1, v[2], v[0]);
    rcVcross(n, e0, e1);
    const float len = std::sqrt(rcVdot(n, n));
    // The normal's upward share is compared with the cosine of the steepest slope, so 45 degrees
    // needs more than about 0.707. A triangle without area has no normal and is marked unwalkable,
    // which also avoids dividing by zero.
    plan.areas[t] = len > 0 && std::abs(n[1]) / len > walkableY ? RC_WALKABLE_AREA : RC_NULL_AREA;
    float minX = std::min({v[0][0], v[1][0], v[2][0]}) - border, maxX = std::max({v[0][0], v[1][0], v[2][0]}) + border;
    float minZ = std::min({v[0][2], v[1][2], v[2][2]}) - border, maxZ = std::max({v[0][2], v[1][2], v[2][2]}) + border;
    const int x0 = tileOf(minX, plan.bmin[0], plan.tilesX), x1 = tileOf(maxX, plan.bmin[0], plan.tilesX);
    const int z0 = tileOf(minZ, plan.bmin[2], plan.tilesZ), z1 = tileOf(maxZ, plan.bmin[2], plan.tilesZ);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) plan.tileTris[size_t(z * plan.tilesX + x)].push_back(int(t));
  }

  const int tileCount = plan.tilesX * plan.tilesZ;
  // All slots exist before the threads start and each tile writes only its own, so the results
  // need no lock.
  std::vector<TileOut> tiles(static_cast<size_t>(tileCount));
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::mutex errorMutex;
  std::string firstError;
  auto work = [&] {
    // The atomic counter hands each tile to exactly one thread, and a thread that finishes early
    // simply takes the next.
    for (int i = next++; i < tileCount; i = next++) {
      if (failed || (cancel && *cancel)) return;
      std::string error;
      // Undoes the row-by-row numbering: with 3 tiles in x, tile 5 is (2, 1).
      if (!BuildTile(g, plan, i % plan.tilesX, i / plan.tilesX, tiles[size_t(i)], error)) {
        std::lock_guard lock(errorMutex);
        if (firstError.empty()) firstError = error;
        failed = true;
      }
    }
  };
  // By default one hardware thread is left free: 16 reported threads are capped to 8 and give 7.
  // An unknown count, reported as 0, is raised to 2 and gives 1.
  int threads = s.buildThreads > 0 ? s.buildThreads : int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)) - 1;
  threads = std::clamp(threads, 1, std::max(1, tileCount));
  std::vector<std::thread> helpers;
  // Counting starts at 1 because the calling thread works as well, so 7 threads mean 6 helpers.
  for (int i = 1; i < threads; ++i) helpers.emplace_back(work);
  work();
  // The tiles and the first error are read without a lock below, which holds only once every
  // helper has ended.
  for (std::thread& helper : helpers) helper.join();
  // Checked before the tiles are used, because cancelled threads leave slots empty that would
  // otherwise pass for tiles without walkable ground.
  if (cancel && *cancel) return fail("cancelled");
  if (failed) return fail(firstError);

  dtNavMeshParams params{};
  rcVcopy(params.orig, plan.bmin);
  params.tileWidth = plan.tileWorld;
  params.tileHeight = plan.tileWorld;
  // Rounded up to a power of two to match the bits set aside, so 9 tiles reserve 16.
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << polyBits;
  NavMeshPtr mesh(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(&params))) return fail("the navmesh could not be set up");
  for (TileOut& tile : tiles) {
    if (!tile.data) continue;
    if (tile.polygons > params.maxPolys) return fail("a tile holds too many polygons; lower tileSize");
    // The flag makes the navmesh free the data itself, but only once the tile was accepted. On
    // failure the blob still belongs to its slot, which is why release comes after this check.
    if (dtStatusFailed(mesh->addTile(tile.data.get(), tile.size, DT_TILE_FREE_DATA, 0, nullptr)))
      return fail("a tile could not be added to the navmesh");
    tile.data.release();  // the navmesh owns it now
    ++result.tiles;
    result.polygons += tile.polygons;
  }
  if (result.tiles == 0) return fail("no walkable surface in the geometry");
  result.mesh = std::move(mesh);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

}  // namespace engine
