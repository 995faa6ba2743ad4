// A frame of the renderer at 1280 x 720 under a private X server with Mesa's software GL: a
// 129 x 129 terrain, 20 boxes and 500 trees, one camera with sky and fog. Reported per frame:
// the time (until the GPU has finished, so software rendering counts), draw calls and triangles.
// Skips itself with a message when Xvfb is not installed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/GlApi.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Terrain.h"
#include "engine/render/Window.h"
#include "tests/support/Devices.h"
#include "tests/support/Xvfb.h"

namespace {

using engine::Vec3;

// The scene comes out the same on every run: heights are computed from sines and the random source
// has a fixed seed, so timings from two runs compare the same work. The heights must be filled in
// before anything asks SampleHeight where the ground is.
void BuildLevel(engine::World& world) {
  engine::World::Scope scope(world);
  engine::GameObject* ground = world.CreateObject("terrain");
  ground->transform().SetPosition({-100, 0, -100});
  auto* terrain = ground->AddComponent<engine::Terrain>();
  terrain->resolution = 129;
  terrain->size = {200, 12, 200};
  // Rows along j, 129 values each, 16641 in all, to match the resolution set above. Sine times
  // cosine stays within -1 and 1, so each height lies between 0.25 and 0.75.
  for (int j = 0; j < 129; ++j)
    for (int i = 0; i < 129; ++i)
      terrain->heights.push_back(0.5f + 0.25f * std::sin(float(i) * 0.11f) * std::cos(float(j) * 0.07f));
  engine::RandomSource random(11);
  std::vector<engine::TreeInstance> trees(500);
  for (engine::TreeInstance& tree : trees) {
    tree.position = {random.Range(0.f, 1.f), 0, random.Range(0.f, 1.f)};
    tree.heightScale = random.Range(0.8f, 1.4f);
  }
  terrain->SetTreeInstances(trees);

  for (int i = 0; i < 20; ++i) {
    engine::GameObject* box = world.CreateObject("crate");
    // Five crates to a row, four rows: i % 5 picks the column and the whole-number division i / 5
    // the row. Crate 7 is column 2, row 1, so x is 0 and z is 10.
    Vec3 at(float(i % 5) * 4 - 8, 0, float(i / 5) * 4 + 6);
    at.y = terrain->SampleHeight(at) + 0.5f;
    box->transform().SetPosition(at);
    box->AddComponent<engine::MeshRenderer>()->color = {0.6f, 0.45f, 0.3f, 1};
  }
  engine::GameObject* sun = world.CreateObject("sun");
  sun->transform().SetEulerAngles({50, -30, 0});
  sun->AddComponent<engine::Light>();
  engine::GameObject* eye = world.CreateObject("eye");
  eye->transform().SetPosition({0, terrain->SampleHeight({0, 0, -20}) + 2, -20});
  eye->transform().LookAt({0, 5, 40});
  eye->AddComponent<engine::Camera>();
  engine::RenderSettings::Of(world).fog = true;
}

void BM_RenderTerrainBoxesAndTrees(benchmark::State& state) {
  std::string error;
  if (support::Xvfb::Find().empty()) {
    state.SkipWithError("Xvfb is not installed");
    return;
  }
  auto xvfb = support::Xvfb::Start(1280, 720, error);
  if (!xvfb) {
    state.SkipWithError(error.c_str());
    return;
  }
  xvfb->ExportDisplay();
  support::TempFolder folder("vantor-bench");
  engine::World world(support::QuietWorldOptions(folder));
  BuildLevel(world);
  {
    // The inner block ends the renderer first and then the window, both while the world and the X
    // server they were used with still exist.
    engine::Window window;
    engine::WindowOptions options;
    options.title = "render bench";
    // With vsync on, a frame could wait for the display's refresh and the wait would be counted as
    // render time.
    options.vsync = false;
    options.resizable = false;
    if (!window.Create(options, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    engine::Renderer renderer;
    if (!renderer.Init(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    renderer.Render(world, window.width(), window.height());  // uploads the meshes
    // Waits for the first frame's uploads, which would otherwise run on into the first timed
    // iteration.
    glFinish();
    engine::FrameStats stats;
    for (auto _ : state) {
      // Overwritten on every pass, so the counters below describe the last timed frame and are not
      // averages.
      stats = renderer.Render(world, window.width(), window.height());
      glFinish();
    }
    // VANTOR_KEEP_SHOTS=<folder> keeps a picture of the frame measured.
    if (const char* keep = std::getenv("VANTOR_KEEP_SHOTS")) {
      // Drawn again outside the timed loop, with the returned stats dropped, so keeping a picture
      // changes neither the time nor the counters.
      renderer.Render(world, window.width(), window.height());
      window.ReadPixels().WritePng(std::string(keep) + "/render-bench.png");
    }
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["triangles"] = double(stats.triangles);
    state.counters["cpu_ms"] = stats.frameMs;
  }
}
BENCHMARK(BM_RenderTerrainBoxesAndTrees)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
