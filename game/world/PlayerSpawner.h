#pragma once
// PlayerSpawner: a spawn-point marker. Players appear at the marker's position (in the order the
// scene query finds the markers); SpawnPoint picks a point of the marker's area on the ground.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class PlayerSpawner : public engine::Component {
 public:
  engine::Vec3 Offset{0, 1, 0};  // added to the ground point

  // The marker position plus (x, 0, z), x a whole number in [-floor(scale.x / 2), floor(scale.x
  // / 2)) and z likewise from scale.z, then put on the ground.
  engine::Vec3 SpawnPoint();
  // The first hit straight down within 1000 units plus Offset; the point itself when nothing
  // is below it.
  engine::Vec3 DetectGround(engine::Vec3 point);

  // The position of marker `spawner` in scene order (a random one when out of range); the
  // origin when the scene has none. Respawns and new players appear there.
  static engine::Vec3 FindASpawnPoint(int spawner);

  static void Describe(engine::ClassBuilder<PlayerSpawner>& c);
};

}  // namespace game
