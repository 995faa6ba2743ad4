#pragma once
// LevelBounds: the box a level's characters may stand in, as the server checks the poses
// clients send. A level authors one on any of its objects,
//   {"type": "LevelBounds", "Min": [-300, -100, -300], "Max": [300, 400, 300]}
// and a level without one gets the generous default box of +-kDefaultHalfSize on every axis.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class World;
}

namespace game {

class LevelBounds : public engine::Component {
 public:
  static constexpr float kDefaultHalfSize = 10000;

  engine::Vec3 Min{-kDefaultHalfSize};
  engine::Vec3 Max{kDefaultHalfSize};

  struct Box {
    engine::Vec3 min{-kDefaultHalfSize}, max{kDefaultHalfSize};
    // Inside or on the box; never true of a value that is not finite.
    bool Contains(engine::Vec3 p) const {
      return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
  };

  // The box of the world's level: the first enabled LevelBounds, or the default box. A box
  // authored inside out (or not finite) counts as absent.
  static Box Of(engine::World& world);

  static void Describe(engine::ClassBuilder<LevelBounds>& c);
};

}  // namespace game
