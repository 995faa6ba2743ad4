#pragma once
// HunterSpread: more hunters over a level's ground, beside those its AIStartPoints stand, as a
// server makes them for `vantor-server --zombies N` (a crowd to play or to measure against).
//
// Places() is the geometry alone: points drawn from a seed over a box, each put on the ground a
// function gives, away from the player spawn points. Spawn() is the server's: the box is the
// level's navmesh (inside its LevelBounds), the ground the first solid surface below a point
// that lies on the navmesh, and each hunter is made and spawned to every client.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class World;
}

namespace game {

class HunterSpread {
 public:
  // The most a server makes (the --zombies bound).
  static constexpr int kMaxHunters = 1000;
  // Draws a place may take before the spread gives up on it.
  static constexpr int kTriesPerHunter = 20;
  // One in this many is a runner, where the level knows runners; the rest the slow kind.
  static constexpr int kRunnerEvery = 10;
  // No hunter stands this near a player spawn point: beyond a zombie's chase (25) and the
  // spawn areas, so a new player is not set on as it appears.
  static constexpr float kSpawnClearance = 35;

  // Where hunters may stand.
  struct Area {
    engine::Vec3 min{0}, max{0};               // the box; points are drawn over its x and z
    std::vector<engine::Vec3> keepClear;       // player spawn points
    float clearance = kSpawnClearance;         // how far from each, on the ground's plane
  };
  // The point a hunter stands on above or below (x, z), or nothing where none may stand.
  using Ground = std::function<std::optional<engine::Vec3>(float x, float z)>;

  struct Place {
    engine::Vec3 position;
    float yaw = 0;        // degrees about the vertical
    bool runner = false;  // every kRunnerEvery-th draw on average
  };

  // Up to `count` places, each inside the area's box (on every axis), on the ground `ground`
  // gives and at least `clearance` from every keep-clear point. The same area, ground and seed
  // give the same places. Fewer than `count` only when count * kTriesPerHunter draws found
  // too little ground; none for a count of 0 or less, an inside-out box or no ground function.
  static std::vector<Place> Places(const Area& area, const Ground& ground, int count, uint32_t seed);

  // The world's level as Places() takes it: its navmesh's box inside its LevelBounds, its
  // PlayerSpawner markers kept clear. Nothing without a navmesh.
  static std::optional<Area> LevelArea(engine::World& world);
  // The first solid surface straight down from the top of `area` at (x, z), lifted 5 cm, when a
  // point of the navmesh lies within a few centimetres across and half a metre up or down of it
  // (a roof, a tree top or a rock the navmesh leaves out is no place).
  static std::optional<engine::Vec3> LevelGround(engine::World& world, const Area& area, float x, float z);

  // What Spawn() made.
  struct Made {
    int asked = 0, zombies = 0, runners = 0;
    int total() const { return zombies + runners; }
  };
  // On a server with the level's navmesh ready: makes up to `count` (at most kMaxHunters)
  // hunters at Places() over LevelArea(), templates/HumanZombie and, where the level's own
  // AIStartPoints stand any, one in kRunnerEvery templates/HumanZombieRunner, and spawns each.
  // Nothing is made off a server or without a navmesh; a hunter that cannot be spawned is
  // destroyed with a log line and not counted.
  static Made Spawn(engine::World& world, int count, uint32_t seed);
};

}  // namespace game
