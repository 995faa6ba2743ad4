// The frame loop's own cost: one frame of 10,000 updating components, each on its own object
// (the shape of a busy level: zombies, items, doors, each with a behaviour that runs per frame).
#include <benchmark/benchmark.h>

#include "engine/core/World.h"
#include "tests/support/Devices.h"

namespace {

class Spinner : public engine::Component {
 public:
  float angle = 0;
  void OnUpdate() override { angle += 90.f * engine::Time::deltaTime(); }
};

void BM_FrameOfUpdatingComponents(benchmark::State& state) {
  const int count = int(state.range(0));
  support::TempFolder folder("vantor-bench");
  engine::World world(support::QuietWorldOptions(folder));
  {
    engine::World::Scope scope(world);
    for (int i = 0; i < count; ++i) world.CreateObject("Spinner")->AddComponent<Spinner>();
  }
  world.Step(1.f / 60.f);  // starts everything
  for (auto _ : state) world.Step(1.f / 60.f);
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_component_update"] = benchmark::Counter(
      double(state.iterations()) * count * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOfUpdatingComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
