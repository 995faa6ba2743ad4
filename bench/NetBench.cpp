// What the network costs the server per tick, and what each client receives.
//
//   BM_OneChangedIntOn1000Objects    every tick each of 1,000 spawned objects changes one int
//   BM_64ClientsSee64MovingObjects   64 clients, each receiving 64 objects' new positions
//   BM_64ClientsGet500RelayedPoses   64 clients, 500 bodies' poses relayed past one client each
//   BM_ServerTickWith10000IdleObjects a server tick with 0 or 10,000 spawned objects changing nothing
// Counters: bytes_per_tick / bytes_per_client_per_s (what the server put on the wire), and the
// time column is the server's frame alone (the clients' frames are not timed).
#include <benchmark/benchmark.h>

#include "engine/content/Assets.h"
#include "engine/net/NetworkSystem.h"
#include "tests/support/NetFixture.h"

namespace {

using engine::World;
using support::NetDevices;

constexpr float kTick = 1.f / 30.f;

std::vector<engine::GameObject*> SpawnMany(NetDevices& net, const char* asset, int count) {
  World::Scope scope(net[0]);
  std::vector<engine::GameObject*> objects;
  engine::Prefab prefab = engine::LoadPrefab(asset);
  for (int i = 0; i < count; ++i) {
    engine::GameObject* o = engine::Instantiate(prefab, {float(i), 0, 0}, engine::math::Identity());
    net.net(0).Spawn(*o);
    objects.push_back(o);
  }
  return objects;
}

void StepClients(NetDevices& net) {
  for (int i = 1; i < net.devices().size(); ++i) net[i].Step(kTick);
}

// One frame of the server, timed, then the clients' frames, not.
void StepServerTimed(benchmark::State& state, NetDevices& net, float frame) {
  net[0].Step(frame);
  state.PauseTiming();
  StepClients(net);
  state.ResumeTiming();
}

// What the server put on the wire for each of `clients` clients, a second.
void CountPerClient(benchmark::State& state, NetDevices& net, float frame, int clients) {
  double seconds = double(state.iterations()) * frame;
  state.counters["bytes_per_client_per_s"] = double(net.net(0).stats().bytesSent) / clients / seconds;
  state.counters["packets_per_client_per_s"] = double(net.net(0).stats().packetsSent) / clients / seconds;
}

void BM_OneChangedIntOn1000Objects(benchmark::State& state) {
  NetDevices net({2, false});
  if (!net.HostAndJoinAll()) return state.SkipWithError("could not join");
  auto objects = SpawnMany(net, "templates/NetCrate", 1000);
  for (int i = 0; i < 10; ++i) net.devices().Step();
  net.net(0).ResetStats();
  int tick = 0;
  for (auto _ : state) {
    {
      World::Scope scope(net[0]);
      ++tick;
      for (auto* o : objects) o->GetComponent<support::NetProbe>()->Armor = tick;
    }
    net[0].Step(kTick);
    state.PauseTiming();
    StepClients(net);
    state.ResumeTiming();
  }
  state.counters["bytes_per_tick"] = double(net.net(0).stats().bytesSent) / double(state.iterations());
  state.counters["packets_per_tick"] = double(net.net(0).stats().packetsSent) / double(state.iterations());
}
BENCHMARK(BM_OneChangedIntOn1000Objects)->Unit(benchmark::kMicrosecond);

// A host rendering at 60 frames a second moves 64 objects every frame; arg 0 is the send rate
// (60: a packet every frame, as before batching; 30: the default).
void BM_64ClientsSee64MovingObjects(benchmark::State& state) {
  const float frame = 1.f / 60.f;
  NetDevices net({65, false});
  if (!net.HostAndJoinAll(/*maxConnections=*/66, /*maxRounds=*/2000)) return state.SkipWithError("could not join");
  net.net(0).SetSendRate(float(state.range(0)));
  auto movers = SpawnMany(net, "templates/NetMover", 64);
  for (int i = 0; i < 10; ++i) net.devices().Step();
  net.net(0).ResetStats();
  float t = 0;
  for (auto _ : state) {
    {
      World::Scope scope(net[0]);
      t += frame;
      for (size_t i = 0; i < movers.size(); ++i)
        movers[i]->GetComponent<support::NetMover>()->Position = engine::Vec3(float(i) + t, 0.5f, t * 2);
    }
    StepServerTimed(state, net, frame);
  }
  CountPerClient(state, net, frame, 64);
}
BENCHMARK(BM_64ClientsSee64MovingObjects)->Arg(60)->Arg(30)->Unit(benchmark::kMicrosecond)->Iterations(600);

// 64 clients, and 500 bodies whose poses the server relays every frame (a newest-only call), each
// past one client as a client's own pose is (body k leaves out the k % 64-th client): what the
// server's frame costs to batch and hand them out.
void BM_64ClientsGet500RelayedPoses(benchmark::State& state) {
  const float frame = 1.f / 60.f;
  NetDevices net({65, false});
  if (!net.HostAndJoinAll(/*maxConnections=*/66, /*maxRounds=*/2000)) return state.SkipWithError("could not join");
  auto bodies = SpawnMany(net, "templates/NetCrate", 500);
  for (int i = 0; i < 30; ++i) net.devices().Step();
  std::vector<int> clients;
  for (int i = 1; i <= 64; ++i) clients.push_back(net.net(i).connectionId());
  net.net(0).ResetStats();
  float t = 0;
  for (auto _ : state) {
    {
      World::Scope scope(net[0]);
      t += frame;
      for (size_t k = 0; k < bodies.size(); ++k)
        bodies[k]->GetComponent<support::NetProbe>()->RpcExcept<&support::NetProbe::RpcBody>(
            clients[k % clients.size()], engine::Vec3(float(k) + t, 0, t), engine::math::Euler(0, t * 10, 0),
            engine::Vec3(1, 0, 0));
    }
    StepServerTimed(state, net, frame);
  }
  CountPerClient(state, net, frame, 64);
}
BENCHMARK(BM_64ClientsGet500RelayedPoses)->Unit(benchmark::kMicrosecond)->Iterations(300);

// 10,000 spawned objects that change nothing: what a server tick costs with them around.
void BM_ServerTickWith10000IdleObjects(benchmark::State& state) {
  NetDevices net({2, false});
  if (!net.HostAndJoinAll()) return state.SkipWithError("could not join");
  SpawnMany(net, "templates/NetCrate", int(state.range(0)));
  for (int i = 0; i < 10; ++i) net.devices().Step();
  net.net(0).ResetStats();
  for (auto _ : state) net[0].Step(kTick);
  state.counters["bytes_per_tick"] = double(net.net(0).stats().bytesSent) / double(state.iterations());
}
BENCHMARK(BM_ServerTickWith10000IdleObjects)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
