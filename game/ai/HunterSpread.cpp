/*
 * Scatters extra hunters over a level from a seed. Spawn checks for an active server, takes the
 * box and the spawn points from LevelArea, and hands Places a ground function that wraps
 * LevelGround; the places that come back become objects, spawned one at a time. Places itself
 * touches no world, so its geometry can be run with a made-up ground.
 */
#include "game/ai/HunterSpread.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/content/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavSystem.h"
#include "engine/net/NetworkSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/ai/AIStartPoint.h"
#include "game/world/LevelBounds.h"
#include "game/world/PlayerSpawner.h"

namespace game {

namespace {

constexpr const char* kZombie = "templates/HumanZombie";
constexpr const char* kRunner = "templates/HumanZombieRunner";

bool InBox(const HunterSpread::Area& area, engine::Vec3 p) {
  return p.x >= area.min.x && p.y >= area.min.y && p.z >= area.min.z && p.x <= area.max.x && p.y <= area.max.y &&
         p.z <= area.max.z;
}

}  // namespace

std::vector<HunterSpread::Place> HunterSpread::Places(const Area& area, const Ground& ground, int count,
                                                      uint32_t seed) {
  std::vector<Place> places;
  // Equal corners pass, so a box may be flat on an axis; a corner that is NaN or infinite would
  // spoil the draws below.
  const bool usable = engine::math::IsFinite(area.min) && engine::math::IsFinite(area.max) &&
                      area.min.x <= area.max.x && area.min.y <= area.max.y && area.min.z <= area.max.z;
  if (count <= 0 || !ground || !usable) return places;
  places.reserve(size_t(count));
  // Our own draw from the generator's bits: the standard distributions differ between libraries.
  std::mt19937 random(seed);
  // The upper 24 of the 32 bits fit a float exactly, and 16777216 is 2 to the 24th, so the largest
  // result is 16777215/16777216. All 32 bits could round up to 1.
  auto unit = [&] { return float(random() >> 8) * (1.f / 16777216.f); };  // [0, 1)
  const float clearance2 = area.clearance * area.clearance;
  // The tries are one budget for the whole list: a count of 10 allows 200 draws, and a single hard
  // place may use up many of them.
  for (long tries = long(count) * kTriesPerHunter; tries > 0 && int(places.size()) < count; --tries) {
    // Every draw takes four numbers, so what the ground says never shifts the later draws.
    const float x = area.min.x + (area.max.x - area.min.x) * unit();
    const float z = area.min.z + (area.max.z - area.min.z) * unit();
    const float yaw = 360.f * unit();
    // A draw of 0.07 gives 0.7 and a runner; 0.25 gives 2.5 and none.
    const bool runner = unit() * float(kRunnerEvery) < 1.f;
    const std::optional<engine::Vec3> at = ground(x, z);
    if (!at || !engine::math::IsFinite(*at) || !InBox(area, *at)) continue;
    // Height is ignored and squares are compared. With a clearance of 35 the limit is 1225, so a
    // point 21 off in x and 28 in z (441 + 784) is just far enough and is kept.
    const bool nearSpawn = std::any_of(area.keepClear.begin(), area.keepClear.end(), [&](engine::Vec3 spawn) {
      const float dx = at->x - spawn.x, dz = at->z - spawn.z;
      return dx * dx + dz * dz < clearance2;
    });
    if (nearSpawn) continue;
    places.push_back({*at, yaw, runner});
  }
  return places;
}

std::optional<HunterSpread::Area> HunterSpread::LevelArea(engine::World& world) {
  const std::optional<engine::NavSystem::Box> mesh = engine::NavSystem::Of(world).Bounds();
  if (!mesh) return std::nullopt;
  const LevelBounds::Box level = LevelBounds::Of(world);
  Area area;
  // The larger minimum and the smaller maximum give the overlap of the two boxes. Boxes that lie
  // apart in x or z leave min above max, which Places answers with an empty list.
  area.min = glm::max(mesh->min, level.min);
  area.max = glm::min(mesh->max, level.max);
  // The navmesh's box is its polygons' heights; the ground under a hill's polygons can lie a
  // voxel or two outside it.
  area.min.y -= 1;
  area.max.y += 1;
  for (PlayerSpawner* spawner : world.FindObjectsOfType<PlayerSpawner>())
    area.keepClear.push_back(spawner->transform().position());
  return area;
}

std::optional<engine::Vec3> HunterSpread::LevelGround(engine::World& world, const Area& area, float x, float z) {
  engine::World::Scope scope(world);
  engine::RaycastHit hit;
  const float top = area.max.y + 1;
  // The ray runs from one unit above the box to one below it: for heights from -2 to 8 it starts
  // at 9 and is 12 long, ending at -3.
  if (!engine::Raycast({x, top, z}, {0, -1, 0}, top - area.min.y + 1, hit)) return std::nullopt;
  if (!engine::NavSystem::Of(world).NearestPoint(hit.point, {0.05f, 0.5f, 0.05f})) return std::nullopt;
  return hit.point + engine::Vec3(0, 0.05f, 0);
}

HunterSpread::Made HunterSpread::Spawn(engine::World& world, int count, uint32_t seed) {
  Made made;
  // The count as given, before the cap: 1500 is reported as 1500 though at most 1000 places are
  // drawn.
  made.asked = count;
  engine::World::Scope scope(world);
  engine::net::NetworkSystem& net = engine::net::NetworkSystem::Of(world);
  const std::optional<Area> area = LevelArea(world);
  if (!net.serverActive() || !area) return made;
  // Clients know a runner's template only from a level that stands one itself.
  bool levelHasRunners = false;
  for (AIStartPoint* point : world.FindObjectsOfType<AIStartPoint>())
    levelHasRunners = levelHasRunners || (point->Template && point->Template.name() == kRunner);
  const engine::Prefab zombie = engine::LoadPrefab(kZombie);
  const engine::Prefab runner = levelHasRunners ? engine::LoadPrefab(kRunner) : engine::Prefab();
  if (!zombie) return made;
  net.RegisterPrefab(zombie);
  if (runner) net.RegisterPrefab(runner);
  const std::vector<Place> places = Places(
      *area, [&](float x, float z) { return LevelGround(world, *area, x, z); }, std::min(count, kMaxHunters), seed);
  for (const Place& place : places) {
    // Without a runner template, a place drawn for a runner gets a plain zombie, so the total does
    // not shrink.
    const bool isRunner = place.runner && runner;
    engine::GameObject* hunter =
        engine::Instantiate(isRunner ? runner : zombie, place.position, engine::math::Euler(0, place.yaw, 0));
    if (!hunter) continue;
    if (!net.Spawn(*hunter, -1)) {
      world.log().WriteError("HunterSpread: " + hunter->name() + " could not be spawned");
      // The object already exists on the server here; left alone, it would stand there without
      // having been spawned to the clients.
      engine::Destroy(hunter);
      continue;
    }
    ++(isRunner ? made.runners : made.zombies);
  }
  return made;
}

}  // namespace game
