// Animated characters on a server: 64 player bodies walking in circles while they look up and
// down, among 500 human-like zombies standing about, with one client watching. What the server's
// tick costs with them animated (legs, arms, the upper body following the view), and what the
// client receives per second.
//
//   vantor_bench_animation
//
// Arguments: players, zombies, how the players look (0 ahead, 1 nodding, 2 glancing; see Pitch).
// Counters: host_ms_per_tick (mean), host_worst_ms, client_KB_per_s, upper_body_sends_per_s
// (the view turns the players sent, all together).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/physics/BoxCollider.h"
#include "game/characters/CharacterAnimation.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/CharacterMotor.h"
#include "tests/support/NetFixture.h"

namespace {

using engine::Vec3;
constexpr float kFrame = 1.f / 60.f;  // the test devices' frame

engine::GameObject* SpawnAt(support::NetDevices& net, const char* templ, Vec3 at) {
  engine::World::Scope scope(net[0]);
  engine::GameObject* o = engine::Instantiate(engine::LoadPrefab(templ), at, engine::math::Identity());
  if (!o || !net.net(0).Spawn(*o, -1)) return nullptr;
  return o;
}

// Where character k looks at `t` seconds. Nodding: up and down 30 degrees either way without a
// pause, each at its own pace (a stress, not a player). Glancing: every two seconds, at its own
// moment, a new pitch within 30 degrees, reached in 0.3 s and held (as players look about).
float Pitch(int look, size_t k, float t) {
  if (look == 1) return 30 * std::sin(t * (1 + 0.03f * float(k)));
  if (look != 2) return 0;
  auto target = [&](long n) { return float(int((n * 7919 + long(k) * 104729) % 61) - 30); };
  float local = t + 0.031f * float(k);
  long n = long(local / 2);
  float into = local - float(n) * 2;
  float a = target(n - 1), b = target(n);
  return into >= 0.3f ? b : a + (b - a) * into / 0.3f;
}

void BM_AnimatedCrowd(benchmark::State& state) {
  const int players = int(state.range(0)), zombies = int(state.range(1));
  const int look = int(state.range(2));  // 0 ahead, 1 nodding, 2 glancing
  support::NetDevices net({2, false});
  std::filesystem::copy(engine::DefaultAssetsFolder(), net.assets(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
  for (int i = 0; i < 2; ++i) {
    engine::World::Scope scope(net[i]);
    for (const char* t : {"templates/PlayerA", "templates/HumanZombie"}) net.net(i).RegisterPrefab(engine::LoadPrefab(t));
  }
  if (!net.Host(4) || !net.Join(1)) {
    state.SkipWithError("the client did not join");
    return;
  }
  net.devices().Step(10);
  {
    engine::World::Scope scope(net[0]);
    engine::GameObject* floor = net[0].CreateObject("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    auto* box = floor->AddComponent<engine::BoxCollider>();
    box->size = Vec3(400, 1, 400);
    box->Rebuild();
  }
  std::vector<engine::GameObject*> walkers;
  for (int k = 0; k < players; ++k) walkers.push_back(SpawnAt(net, "templates/PlayerA", {float(k % 8) * 6, 0, float(k / 8) * 6}));
  for (int k = 0; k < zombies; ++k) SpawnAt(net, "templates/HumanZombie", {-20 - float(k % 25) * 3, 0, float(k / 25) * 3});
  // Every body on the client, and the spawns' traffic over, before the count starts.
  auto onClient = [&] {
    engine::World::Scope scope(net[1]);
    return int(net[1].FindObjectsOfType<game::CharacterSystem>().size());
  };
  if (!net.devices().StepUntil([&] { return onClient() == players + zombies; }, 3000)) {
    state.SkipWithError("the client did not get every body");
    return;
  }
  net.devices().Step(120);

  using Clock = std::chrono::steady_clock;
  Clock::time_point roundStart;
  double total = 0, worst = 0;
  long ticks = 0;
  net.devices().AddPump([&](int i) {
    if (i != 0) return;
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - roundStart).count();
    total += ms;
    worst = std::max(worst, ms);
    ++ticks;
  });
  auto sends = [&] {
    int n = 0;
    for (engine::GameObject* w : walkers) n += w->GetComponent<game::CharacterAnimation>()->turnsSent();
    return n;
  };
  uint64_t startBytes = net.net(1).stats().bytesReceived;
  int startSends = sends();
  long rounds = 0;
  for (auto _ : state) {
    {
      engine::World::Scope scope(net[0]);
      float t = float(rounds) * kFrame;
      for (size_t k = 0; k < walkers.size(); ++k) {
        engine::GameObject* w = walkers[k];
        float heading = float(k) + (0.4f + 0.02f * float(k)) * (k % 2 ? 1.f : -1.f) * t;
        Vec3 dir(std::sin(heading), 0, std::cos(heading));
        w->transform().SetPositionAndRotation(w->transform().position() + dir * 3.f * kFrame,
                                              engine::math::LookRotation(dir));
        w->GetComponent<game::CharacterSystem>()->Motor->OjectVelocity = dir * 3.f;
        w->Find("FPSView")->transform().SetLocalRotation(
            engine::math::AngleAxis(Pitch(look, k, t), -engine::math::kRight));
      }
    }
    roundStart = Clock::now();
    net.devices().Step();
    ++rounds;
  }
  double seconds = rounds * kFrame;
  state.counters["host_ms_per_tick"] = ticks ? total / ticks : 0;
  state.counters["host_worst_ms"] = worst;
  state.counters["client_KB_per_s"] = double(net.net(1).stats().bytesReceived - startBytes) / seconds / 1024.0;
  state.counters["upper_body_sends_per_s"] = double(sends() - startSends) / seconds;
}
BENCHMARK(BM_AnimatedCrowd)
    ->Args({64, 500, 2})
    ->Args({64, 0, 0})
    ->Args({64, 0, 2})
    ->Args({64, 0, 1})
    ->Args({0, 500, 0})->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
