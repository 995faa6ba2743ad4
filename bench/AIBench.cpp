// The hunters' cost on a server. A host of zombieland (the game's own level, navmesh and all) with
// 64 players walking in circles about the town and 500 human-like zombies hunting them: each
// zombie's brain searches, chases and strikes, its walker follows the navmesh, its motor moves it
// and its pose goes out. And the navmesh of zombieland built while the game plays on.
//
//   taskset -c 5 vantor_bench_ai      (one core, as the figures are quoted)
//
// BM_ServerTickZombiesChasingPlayers (manual time: the host's whole world step at 60 Hz):
//   tick_ms (mean), tick_p99_ms, tick_worst_ms, chasing (zombies with a target at the end),
//   hp_lost_per_s (what their blows took from the players, all together).
// BM_ServerTickZombiesOverTheLevel (manual time, the same step): 500 zombies on a grid over all of
//   zombieland's ground and 64 players in four groups of 16 about the town (its square, the store,
//   the houses, the warehouse yard), walking small circles. Those beyond their AwakeDistance park.
//   tick_ms, tick_p99_ms, tick_worst_ms, parked (zombies parked at the end), chasing. The second
//   argument 0 keeps every zombie awake (AwakeDistance 0), the cost before zombies parked.
// BM_ZombielandNavMeshBuild (manual time: from the level's start to the navmesh ready):
//   build_s (the builder's own figure), worst_frame_ms and frames (the host's frames while it
//   built, each a full world step of 1/60 s, paced at 60 a second as a server paces them).
//
// The players carry a million hit points, so nobody dies and every tick carries the same load.
//
// Measured on one core of a shared machine (runs wander by a fifth): 10 to 11 ms a frame with the
// 500 zombies (15 to 19 ms at the 99th percentile), 0.85 ms with the players alone; before the
// capsule moves gathered what is near and met capsules by formula, 22 to 24 ms (32 to 35 ms). The
// navmesh in 0.36 s, its worst frame 0.8 ms. Over the level: 9.2 to 9.9 ms (13 to 14.6 ms p99) with
// about 123 of the 500 parked, 12 ms (17 to 18.6 ms) all awake; before, 12.4 to 13.4 ms (16.3 to
// 18.3 ms) and 16.8 to 17.2 ms (22.7 to 23.4 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavSystem.h"
#include "engine/net/NetworkSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/ai/AICharacterController.h"
#include "game/characters/CharacterSystem.h"
#include "tests/support/GameFixture.h"

namespace {

using engine::Vec3;
using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.f / 60.f;
constexpr int kHitPoints = 1000000;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A host of zombieland, past its loading.
bool HostZombieland(support::GameDevices& game) {
  game.StartGame(0, "zombieland", game::VantorGameType::HostLan);
  return game.StepUntil([&] { return game.InGame(0); }, 600);
}

// A host of zombieland with its navmesh built, ready to spawn player characters.
bool HostForPlayers(support::GameDevices& game) {
  engine::World& host = game[0];
  if (!HostZombieland(game) || !game.StepUntil([&] { return engine::NavSystem::Of(host).ready(); }, 100000, true))
    return false;
  game.On(0, [&] { engine::net::NetworkSystem::Of(host).RegisterPrefab(engine::LoadPrefab("templates/PlayerA")); });
  return true;
}

engine::GameObject* SpawnAt(engine::World& world, const char* templ, Vec3 at) {
  engine::World::Scope scope(world);
  engine::GameObject* o = engine::Instantiate(engine::LoadPrefab(templ), at, engine::math::Identity());
  if (!o) return nullptr;
  if (auto* c = o->GetComponent<game::CharacterSystem>()) {
    c->HPmax = kHitPoints;
    c->HP = kHitPoints;
  }
  if (!engine::net::NetworkSystem::Of(world).Spawn(*o, -1)) return nullptr;
  return o;
}

// The ground under (x, z), from above the level's highest hill.
Vec3 Ground(engine::World& world, float x, float z) {
  engine::World::Scope scope(world);
  engine::RaycastHit hit;
  if (!engine::Raycast({x, 60, z}, {0, -1, 0}, 120, hit)) return {x, 0.05f, z};
  return hit.point + Vec3(0, 0.05f, 0);
}

struct TickFigures {
  std::vector<double> ticks;
  void Counters(benchmark::State& state) const {
    std::vector<double> sorted = ticks;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double t : ticks) total += t;
    state.counters["tick_ms"] = ticks.empty() ? 0 : total / double(ticks.size());
    state.counters["tick_p99_ms"] =
        sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.99))];
    state.counters["tick_worst_ms"] = sorted.empty() ? 0 : sorted.back();
  }
};

void BM_ServerTickZombiesChasingPlayers(benchmark::State& state) {
  const int players = int(state.range(0)), zombies = int(state.range(1));
  support::GameDevices game(1);
  engine::World& host = game[0];
  if (!HostForPlayers(game)) {
    state.SkipWithError("zombieland did not start with its navmesh");
    return;
  }
  // Players on a ring in the town; zombies in a square block west of it, all within chase range.
  std::vector<engine::GameObject*> walkers;
  for (int k = 0; k < players; ++k) {
    float a = float(k) * 6.2832f / float(std::max(players, 1));
    walkers.push_back(SpawnAt(host, "templates/PlayerA", {12 * std::sin(a), 0.05f, 8 + 12 * std::cos(a)}));
  }
  for (int k = 0; k < zombies; ++k)
    SpawnAt(host, "templates/HumanZombie", {-12 - float(k % 20) * 1.2f, 0.05f, -6 + float(k / 20) * 1.2f});
  game.devices().Step(120);

  TickFigures figures;
  std::vector<double>& ticks = figures.ticks;
  long rounds = 0;
  auto hpLost = [&] {
    long lost = 0;
    for (engine::GameObject* w : walkers) lost += kHitPoints - w->GetComponent<game::CharacterSystem>()->HP.get();
    return lost;
  };
  const long lostBefore = hpLost();
  for (auto _ : state) {
    {
      engine::World::Scope scope(host);
      float t = float(rounds) * kFrame;
      for (size_t k = 0; k < walkers.size(); ++k) {
        engine::GameObject* w = walkers[k];
        float heading = float(k) + 0.3f * (k % 2 ? 1.f : -1.f) * t;
        Vec3 dir(std::sin(heading), 0, std::cos(heading));
        w->transform().SetPositionAndRotation(w->transform().position() + dir * 2.f * kFrame,
                                              engine::math::LookRotation(dir));
      }
    }
    const Clock::time_point start = Clock::now();
    host.Step(kFrame);
    const double ms = Ms(Clock::now() - start);
    state.SetIterationTime(ms / 1000);
    ticks.push_back(ms);
    ++rounds;
  }
  int chasing = 0;
  game.On(0, [&] {
    for (auto* brain : engine::FindObjectsOfType<game::AICharacterController>()) chasing += brain->ObjectTarget ? 1 : 0;
  });
  figures.Counters(state);
  state.counters["chasing"] = chasing;
  state.counters["hp_lost_per_s"] = double(hpLost() - lostBefore) / (double(rounds) * kFrame);
}
void BM_ServerTickZombiesOverTheLevel(benchmark::State& state) {
  const int zombies = int(state.range(0));
  const bool parking = state.range(1) != 0;  // 0: every zombie stays awake, as before parking
  support::GameDevices game(1);
  engine::World& host = game[0];
  if (!HostForPlayers(game)) {
    state.SkipWithError("zombieland did not start with its navmesh");
    return;
  }
  const Vec3 groups[] = {{0, 0, 8}, {22, 0, 12}, {-20, 0, 30}, {-26, 0, -42}};
  struct Walker {
    engine::GameObject* body;
    Vec3 centre;
    float phase;
  };
  std::vector<Walker> walkers;
  for (const Vec3& g : groups)
    for (int k = 0; k < 16; ++k) {
      const float a = float(k) * 6.2832f / 16;
      const Vec3 centre = Ground(host, g.x, g.z);
      walkers.push_back({SpawnAt(host, "templates/PlayerA", centre + Vec3(6 * std::sin(a), 0, 6 * std::cos(a))), centre, a});
    }
  // A 25 by 20 grid over the ground inside the level's edge.
  const int columns = 25, rows = (zombies + columns - 1) / columns;
  for (int k = 0; k < zombies; ++k) {
    const float x = -185 + 370 * (float(k % columns) + 0.5f) / float(columns);
    const float z = -185 + 370 * (float(k / columns) + 0.5f) / float(std::max(rows, 1));
    engine::GameObject* zombie = SpawnAt(host, "templates/HumanZombie", Ground(host, x, z));
    if (zombie && !parking) zombie->GetComponent<game::AICharacterController>()->AwakeDistance = 0;
  }
  game.devices().Step(240);

  TickFigures figures;
  long rounds = 0;
  for (auto _ : state) {
    {
      engine::World::Scope scope(host);
      const float t = float(rounds) * kFrame;
      for (Walker& w : walkers) {
        const float a = w.phase + 0.3f * t;
        const Vec3 at = w.centre + Vec3(6 * std::sin(a), 0, 6 * std::cos(a));
        w.body->transform().SetPositionAndRotation(at, engine::math::LookRotation(Vec3(std::cos(a), 0, -std::sin(a))));
      }
    }
    const Clock::time_point start = Clock::now();
    host.Step(kFrame);
    const double ms = Ms(Clock::now() - start);
    state.SetIterationTime(ms / 1000);
    figures.ticks.push_back(ms);
    ++rounds;
  }
  int parked = 0, chasing = 0;
  game.On(0, [&] {
    for (auto* brain : engine::FindObjectsOfType<game::AICharacterController>()) {
      parked += brain->parked() ? 1 : 0;
      chasing += brain->ObjectTarget ? 1 : 0;
    }
  });
  figures.Counters(state);
  state.counters["parked"] = parked;
  state.counters["chasing"] = chasing;
}
BENCHMARK(BM_ServerTickZombiesOverTheLevel)->Args({500, 1})->Args({500, 0})->Iterations(1200)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ServerTickZombiesChasingPlayers)
    ->Args({64, 500})
    ->Args({64, 0})
    ->Iterations(1200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The builder's own figure, from its log line ("... navmesh ready, 123 tiles, 4567 polygons in 1.23 s").
double BuildSeconds(const std::string& log) {
  size_t at = log.rfind("navmesh ready");
  if (at == std::string::npos) return 0;
  at = log.find(" in ", at);
  return at == std::string::npos ? 0 : std::atof(log.c_str() + at + 4);
}

void BM_ZombielandNavMeshBuild(benchmark::State& state) {
  double worst = 0, buildSeconds = 0;
  long frames = 0;
  for (auto _ : state) {
    support::GameDevices game(1);
    engine::World& host = game[0];
    game.StartGame(0, "zombieland", game::VantorGameType::HostLan);
    // Up to the frame that starts the build (the level's loading frames are the loader's).
    if (!game.StepUntil([&] { return host.log().Contains("building the navmesh from"); }, 600)) {
      state.SkipWithError("the level did not start its navmesh");
      return;
    }
    const Clock::time_point start = Clock::now();
    while (!engine::NavSystem::Of(host).ready()) {
      const Clock::time_point frame = Clock::now();
      host.Step(kFrame);
      worst = std::max(worst, Ms(Clock::now() - frame));
      ++frames;
      // Paced as a server paces its frames: the builder has what a frame leaves of its 1/60 s.
      std::this_thread::sleep_until(frame + std::chrono::microseconds(16667));
      if (Ms(Clock::now() - start) > 120000) {
        state.SkipWithError("the navmesh took over two minutes");
        return;
      }
    }
    state.SetIterationTime(Ms(Clock::now() - start) / 1000);
    buildSeconds = BuildSeconds(game.Logs());
  }
  state.counters["build_s"] = buildSeconds;
  state.counters["worst_frame_ms"] = worst;
  state.counters["frames"] = double(frames) / double(state.iterations());
}
BENCHMARK(BM_ZombielandNavMeshBuild)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
