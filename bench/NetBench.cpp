// What the network costs the server per tick, and what each client receives.
//
//   BM_OneChangedIntOn1000Objects    every tick each of 1,000 spawned objects changes one int
//   BM_64ClientsSee64MovingObjects   64 clients, each receiving 64 objects' new positions
//   BM_64ClientsGet500RelayedPoses   64 clients, 500 bodies' poses relayed past one client each
//   BM_ServerTickWith10000IdleObjects a server tick with 0 or 10,000 spawned objects changing nothing,
//                                    spread over 1,000 by 1,000 units, with sight off or at 250 units
//   BM_64ClientsAnd500BodiesOverALevel 64 players on an 8 by 8 grid over 400 by 400 units and 500
//                                    moving bodies over the same ground, with sight off or at a radius
// Counters: bytes_per_tick / bytes_per_client_per_s (what the server put on the wire), and the
// time column is the server's frame alone (the clients' frames are not timed).
#include <benchmark/benchmark.h>

#include <cmath>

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
  net.net(0).SetInterestRadius(float(state.range(1)));
  if (!net.HostAndJoinAll()) return state.SkipWithError("could not join");
  auto objects = SpawnMany(net, "templates/NetCrate", int(state.range(0)));
  {
    World::Scope scope(net[0]);
    for (size_t k = 0; k < objects.size(); ++k)
      objects[k]->transform().SetPosition({float(k % 100) * 10 - 500, 0, float(k / 100) * 10 - 500});
  }
  // Moved without a word: every one is re-binned within about a second of sends.
  for (int i = 0; i < 120; ++i) net.devices().Step();
  net.net(0).ResetStats();
  for (auto _ : state) net[0].Step(kTick);
  state.counters["bytes_per_tick"] = double(net.net(0).stats().bytesSent) / double(state.iterations());
  state.counters["came_into_sight"] = double(net.net(0).stats().cameIntoSight);
}
BENCHMARK(BM_ServerTickWith10000IdleObjects)
    ->ArgNames({"objects", "sight"})
    ->Args({0, 0})
    ->Args({10000, 0})
    ->Args({10000, 250})
    ->Unit(benchmark::kMicrosecond);

// A level's worth: 64 players spread over 400 by 400 units, 500 bodies walking circles over the
// same ground, each sending its pose every frame at 60 Hz (a newest-only call). Arg 0 is the sight
// radius (0: every client gets every body). Counters: what each client received a second, and the
// objects each client has spawned at the end.
void BM_64ClientsAnd500BodiesOverALevel(benchmark::State& state) {
  const float frame = 1.f / 60.f;
  NetDevices net({65, false});
  net.net(0).SetInterestRadius(float(state.range(0)));
  if (!net.HostAndJoinAll(/*maxConnections=*/66, /*maxRounds=*/2000)) return state.SkipWithError("could not join");
  {
    World::Scope scope(net[0]);
    for (int i = 1; i <= 64; ++i) {
      engine::GameObject* player = net.net(0).PlayerOf(net.net(i).connectionId());
      player->transform().SetPosition({float((i - 1) % 8) * 50 - 175, 0, float((i - 1) / 8) * 50 - 175});
    }
  }
  auto bodies = SpawnMany(net, "templates/NetCrate", 500);
  auto circle = [](size_t k, float t) {
    const float a = float(k) * 0.7f + t * 0.5f;
    return engine::Vec3(float(k % 25) * 16 - 192 + 4 * std::sin(a), 0, float(k / 25) * 20 - 190 + 4 * std::cos(a));
  };
  float t = 0;
  auto move = [&] {
    World::Scope scope(net[0]);
    t += frame;
    for (size_t k = 0; k < bodies.size(); ++k) {
      bodies[k]->transform().SetPosition(circle(k, t));
      bodies[k]->GetComponent<support::NetProbe>()->Rpc<&support::NetProbe::RpcBody>(
          circle(k, t), engine::math::Euler(0, t * 10, 0), engine::Vec3(1, 0, 0));
    }
  };
  for (int i = 0; i < 60; ++i) {
    move();
    net.devices().Step();
  }
  net.net(0).ResetStats();
  for (auto _ : state) {
    state.PauseTiming();
    move();
    state.ResumeTiming();
    StepServerTimed(state, net, frame);
  }
  CountPerClient(state, net, frame, 64);
  double objects = 0;
  for (int i = 1; i <= 64; ++i) objects += double(net.net(i).SpawnedObjects().size());
  state.counters["objects_per_client"] = objects / 64;
  state.counters["came_into_sight"] = double(net.net(0).stats().cameIntoSight);
  state.counters["went_out_of_sight"] = double(net.net(0).stats().wentOutOfSight);
}
BENCHMARK(BM_64ClientsAnd500BodiesOverALevel)
    ->ArgName("sight")
    ->Arg(0)
    ->Arg(250)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
