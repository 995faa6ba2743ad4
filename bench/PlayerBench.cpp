// The playable slice under load: a host and sixteen joined devices in zombieland, in one process
// over the in-process transport, every joined player walking and turning through its controls
// at 30 frames a second. What the host's frame costs (its game logic, physics and network
// together), and what each joined device receives per second.
//
//   vantor_bench_players
//
// Counters: host_ms_per_tick (mean), host_worst_ms, client_KB_per_s (mean over the joined
// devices), characters (the living player characters the host holds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "engine/input/Input.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/Vantor.h"
#include "game/players/PlayerManager.h"
#include "tests/support/GameFixture.h"

namespace {

constexpr float kFrame = 1.f / 30.f;

void BM_SixteenPlayersWalking(benchmark::State& state) {
  const int clients = int(state.range(0));
  support::GameDevicesOptions options;
  options.count = clients + 1;
  options.frameTime = kFrame;
  support::GameDevices game(options);
  game.On(0, [&] {
    game.network(0)->MaxConnections = clients + 1;
    game.network(0)->MaxPlayer = clients + 1;
  });
  game.StartGame(0, "zombieland", game::VantorGameType::HostLan);
  if (!game.StepUntil([&] { return game.InGame(0); }, 300)) {
    state.SkipWithError("the host did not start");
    return;
  }
  for (int i = 1; i <= clients; ++i) game.StartGame(i, "zombieland", game::VantorGameType::Connect);
  auto living = [&] {
    return game.On(0, [&] {
      int n = 0;
      for (auto* c : game[0].FindObjectsOfType<game::CharacterSystem>()) n += c->IsAlive && !c->ID.get().empty();
      return n;
    });
  };
  if (!game.StepUntil([&] { return living() >= clients; }, 30 * 30)) {
    state.SkipWithError("not every player got a character");
    return;
  }
  // Everyone walks forward and turns, each at its own pace.
  for (int i = 1; i <= clients; ++i) {
    engine::ScriptedInput& input = engine::InputSystem::Of(game[i]).scripted();
    input.SetAxis("Vertical", 1.f);
    input.SetAxis("Mouse X", 0.05f * float(i % 5 + 1));
  }
  game.devices().Step(30);  // up to speed

  // The host's frame: from the end of the last device's frame of one round to the end of the
  // host's frame (with its network pump) of the next.
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastDone{};
  double total = 0, worst = 0;
  long ticks = 0;
  game.devices().AddPump([&](int i) {
    Clock::time_point now = Clock::now();
    if (i == 0 && lastDone != Clock::time_point{}) {
      double ms = std::chrono::duration<double, std::milli>(now - lastDone).count();
      total += ms;
      worst = std::max(worst, ms);
      ++ticks;
    }
    if (i == game.size() - 1) lastDone = Clock::now();
  });
  auto received = [&] {
    uint64_t bytes = 0;
    for (int i = 1; i <= clients; ++i) bytes += game.net(i).stats().bytesReceived;
    return bytes;
  };
  uint64_t startBytes = received();
  long rounds = 0;
  for (auto _ : state) {
    game.devices().Step();
    ++rounds;
  }
  double seconds = rounds * kFrame;
  state.counters["host_ms_per_tick"] = ticks ? total / ticks : 0;
  state.counters["host_worst_ms"] = worst;
  state.counters["client_KB_per_s"] = double(received() - startBytes) / clients / seconds / 1024.0;
  state.counters["characters"] = living();
}
BENCHMARK(BM_SixteenPlayersWalking)->Arg(16)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
