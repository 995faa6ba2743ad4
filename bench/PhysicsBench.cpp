// Physics queries and the player's capsule: rays through the game's query layer against the same
// rays cast straight into Bullet in the same run (the "ratio" counter is our time over Bullet's),
// and capsule moves per second in a walled yard.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsSystem.h"
#include "tests/support/Devices.h"

namespace {

using engine::Vec3;

// A 20 x 20 field of crates on a floor, the rays' targets.
void BuildYard(engine::World& world) {
  engine::World::Scope scope(world);
  auto box = [&](Vec3 at, Vec3 size) {
    auto* b = world.CreateObject("box")->AddComponent<engine::BoxCollider>();
    b->transform().SetPosition(at);
    b->size = size;
    b->Rebuild();
  };
  box({0, -0.5f, 0}, {200, 1, 200});
  // Centres run from -50 to 45 in steps of 5, and the crates are 1 m wide, which leaves 4 m lanes
  // between them.
  for (int x = 0; x < 20; ++x)
    for (int z = 0; z < 20; ++z) box({float(x) * 5 - 50, 1, float(z) * 5 - 50}, {1, 2, 1});
}

struct Ray {
  Vec3 origin, direction;
};

// The seed is fixed, so each call with the same count returns the same rays, and the closest-hit
// and all-hits benchmarks cast the same set. Origins lie at y = 1, the height of the crates'
// centres.
std::vector<Ray> MakeRays(int count) {
  std::vector<Ray> rays;
  engine::RandomSource random(7);
  for (int i = 0; i < count; ++i) {
    Vec3 origin(random.Range(-60.f, 60.f), 1, random.Range(-60.f, 60.f));
    // Unit length matters: the Bullet loop finds its end point as origin + direction * range, so
    // range is a true distance only for normalized directions.
    Vec3 direction = glm::normalize(Vec3(random.Range(-1.f, 1.f), random.Range(-0.2f, 0.05f), random.Range(-1.f, 1.f)));
    rays.push_back({origin, direction});
  }
  return rays;
}

void BM_RaycastThroughOurLayer(benchmark::State& state) {
  support::TempFolder folder("vantor-bench");
  engine::World world(support::QuietWorldOptions(folder));
  BuildYard(world);
  world.Step(0.02f);
  engine::PhysicsSystem& physics = engine::PhysicsSystem::Of(world);
  const std::vector<Ray> rays = MakeRays(1024);
  const float range = 100;
  size_t i = 0;
  int hits = 0;
  // The ratio needs both loops measured by the same clock, so this one is timed by hand besides
  // the library's own timing.
  auto ours = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // The mask wraps the index without a division and works because the count, 1024, is a power of
    // two: cast 1024 uses ray 0 again. Change both numbers together.
    const Ray& r = rays[i++ & 1023];
    engine::RaycastHit hit;
    hits += physics.Raycast(r.origin, r.direction, range, hit);
    benchmark::DoNotOptimize(hit);
  }
  double ourSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - ours).count();

  // The same casts, straight into Bullet with its closest-hit callback.
  btDiscreteDynamicsWorld& bullet = physics.bullet();
  int bulletHits = 0;
  auto start = std::chrono::steady_clock::now();
  // Repeats exactly as many casts as the timed loop ran, in the same ray order, so the times and
  // the hit shares compare like with like. It runs after that loop and so adds nothing to the
  // reported time.
  for (int64_t n = 0; n < int64_t(state.iterations()); ++n) {
    const Ray& r = rays[size_t(n) & 1023];
    btVector3 from(r.origin.x, r.origin.y, r.origin.z);
    Vec3 end = r.origin + r.direction * range;
    btVector3 to(end.x, end.y, end.z);
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    bullet.rayTest(from, to, callback);
    bulletHits += callback.hasHit();
    benchmark::DoNotOptimize(callback.m_hitPointWorld);
  }
  double bulletSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetItemsProcessed(state.iterations());
  state.counters["bullet_rays_per_s"] = bulletSeconds > 0 ? double(state.iterations()) / bulletSeconds : 0;
  // Above 1 the query layer is slower than bare Bullet: 3 ms against 2 ms gives 1.5. Zero stands
  // for no measurable Bullet time.
  state.counters["ratio"] = bulletSeconds > 0 ? ourSeconds / bulletSeconds : 0;
  state.counters["hit_share"] = double(hits) / double(std::max<int64_t>(1, int64_t(state.iterations())));
  // Should stay close to hit_share; a gap would mean that the two sides are not answering the same
  // question, and the ratio would say little.
  state.counters["bullet_hit_share"] = double(bulletHits) / double(std::max<int64_t>(1, int64_t(state.iterations())));
}
BENCHMARK(BM_RaycastThroughOurLayer);

void BM_RaycastAllThroughOurLayer(benchmark::State& state) {
  support::TempFolder folder("vantor-bench");
  engine::World world(support::QuietWorldOptions(folder));
  BuildYard(world);
  world.Step(0.02f);
  engine::PhysicsSystem& physics = engine::PhysicsSystem::Of(world);
  const std::vector<Ray> rays = MakeRays(1024);
  size_t i = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 1023];
    benchmark::DoNotOptimize(physics.RaycastAll(r.origin, r.direction, 100));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaycastAllThroughOurLayer);

void BM_CapsuleMove(benchmark::State& state) {
  support::TempFolder folder("vantor-bench");
  engine::World world(support::QuietWorldOptions(folder));
  BuildYard(world);
  engine::CharacterController* player = nullptr;
  {
    engine::World::Scope scope(world);
    engine::GameObject* o = world.CreateObject("player");
    // Crates stand at multiples of 5, so 2.5 on both axes starts the capsule in the middle between
    // four of them.
    o->transform().SetPosition({2.5f, 1.05f, 2.5f});
    player = o->AddComponent<engine::CharacterController>();
  }
  world.Step(0.02f);
  // Opened after the Step and held through the loop, since Move is called directly here and not
  // from a component's update. The world is not stepped between moves, so only Move itself is
  // measured.
  engine::World::Scope scope(world);
  float angle = 0;
  for (auto _ : state) {
    // Walking in a wide circle through the crates, with gravity.
    angle += 0.01f;
    // Each move goes 0.1 m while the heading turns 0.01 rad, so an unhindered path is a circle of
    // radius 0.1 / 0.01 = 10 m, closed after about 628 moves. The constant 0.2 m downward keeps
    // the capsule pressed to the floor, so ground contact is part of the cost.
    benchmark::DoNotOptimize(player->Move(Vec3(std::cos(angle), 0, std::sin(angle)) * 0.1f + Vec3(0, -0.2f, 0)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CapsuleMove);

}  // namespace

BENCHMARK_MAIN();
