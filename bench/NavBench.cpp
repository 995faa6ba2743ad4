// Navigation costs: building the navmesh of a 500 x 500 m level (rolling ground and 200 boxes) on
// one thread and on the machine's share, and one frame of a crowd of 200 agents on the move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavSystem.h"
#include "tests/support/Devices.h"

namespace {

// Rolling ground sampled every metre, made into two triangles per square, with `boxes` crates
// and sheds scattered over it.
engine::NavGeometry Level(float side, int boxes, uint64_t seed) {
  engine::NavGeometry g;
  const int n = int(side);
  auto height = [](float x, float z) { return 2.f * std::sin(x / 23.f) * std::cos(z / 31.f) + 0.7f * std::sin((x + z) / 9.f); };
  // Three floats per corner: a grid of n squares a side has n + 1 corners a side, so side 500
  // gives 501 * 501 * 3 = 753,003 floats.
  g.vertices.reserve(size_t((n + 1) * (n + 1) * 3));
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) {
      const float wx = float(x) - side / 2, wz = float(z) - side / 2;
      g.vertices.insert(g.vertices.end(), {wx, height(wx, wz), wz});
    }
  g.triangles.reserve(size_t(n * n * 6));
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // Corners are stored row by row, n + 1 to a row, so the corner one row further in z is n + 1
      // on. With n = 500, x = 2, z = 1: a = 503, b = 504, c = 1004, d = 1005. Both triangles are
      // wound so that their normals point up; keep that order if the split changes.
      const int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      g.triangles.insert(g.triangles.end(), {a, c, b, b, c, d});
    }
  // A fixed seed gives each run the same crates, so timings stay comparable.
  std::mt19937 random{static_cast<uint32_t>(seed)};
  std::uniform_real_distribution<float> place(-side / 2 + 5, side / 2 - 5), extent(2, 8), tall(2.5f, 6);
  for (int i = 0; i < boxes; ++i) {
    const float x = place(random), z = place(random);
    g.AddBox({x, height(x, z), z}, {extent(random), tall(random), extent(random)});
  }
  return g;
}

void BM_NavMeshBuild500m(benchmark::State& state) {
  const engine::NavGeometry level = Level(500, 200, 7);
  engine::NavBuildSettings settings;
  settings.buildThreads = int(state.range(0));
  int tiles = 0, polygons = 0;
  for (auto _ : state) {
    engine::NavMeshBuildResult r = engine::BuildNavMesh(level, settings);
    if (!r.mesh) state.SkipWithError(r.error.c_str());
    tiles = r.tiles;
    polygons = r.polygons;
  }
  state.counters["tiles"] = tiles;
  state.counters["polygons"] = polygons;
  state.counters["triangles"] = double(level.triangleCount());
}
// 1: one builder thread; 0: as many as the machine offers the builder.
BENCHMARK(BM_NavMeshBuild500m)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_CrowdFrame(benchmark::State& state) {
  const int count = int(state.range(0));
  support::TempFolder folder("vantor-bench");
  engine::World world(support::QuietWorldOptions(folder));
  std::vector<engine::NavMeshAgent*> agents;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> place(-55, 55);
  {
    engine::World::Scope scope(world);
    // Side 120 spans -60 to 60 on both axes, so the spawn points and destinations drawn from -55
    // to 55 stay 5 m inside the edge.
    engine::NavMeshBuildResult r = engine::BuildNavMesh(Level(120, 30, 3), {});
    if (!r.mesh) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    engine::NavSystem::Of(world).Install(std::move(r.mesh));
    for (int i = 0; i < count; ++i) {
      engine::GameObject* o = world.CreateObject("Zombie");
      o->transform().SetPosition({place(random), 0, place(random)});
      agents.push_back(o->AddComponent<engine::NavMeshAgent>());
    }
  }
  // Gives a new random destination only to agents that have neither a path nor a pending request,
  // so nobody is redirected halfway and the crowd keeps moving.
  auto retarget = [&] {
    for (engine::NavMeshAgent* agent : agents)
      if (!agent->hasPath() && !agent->pathPending()) agent->SetDestination({place(random), 0, place(random)});
  };
  world.Step(1.f / 60.f);
  retarget();
  for (int i = 0; i < 60; ++i) world.Step(1.f / 60.f);  // paths found, everyone walking
  for (auto _ : state) {
    world.Step(1.f / 60.f);
    // Choosing destinations is kept out of the timing; whatever work those requests cause inside a
    // later Step is still timed.
    state.PauseTiming();
    retarget();
    state.ResumeTiming();
  }
  int onMesh = 0;
  // Read once after the timed loop: a count below the number of agents means the frame time covers
  // some that were off the mesh.
  for (engine::NavMeshAgent* agent : agents) onMesh += agent->isOnNavMesh();
  state.counters["agents_on_navmesh"] = onMesh;
  // One item is one agent in one frame, so 200 agents over 50 frames count as 10,000.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CrowdFrame)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
