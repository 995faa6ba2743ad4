#pragma once
// DamagePackage: one hit, carried by value from the body part that detects it to the
// DamageManager that takes it ("OnHit", "OnHitTest", "DirectDamage").
#include <string>

#include "engine/core/Math.h"

namespace game {

struct DamagePackage {
  engine::Vec3 Position{0};   // world point of the hit
  engine::Vec3 Direction{0};  // the shot's ray direction, or an explosion's push; the victim's last hit direction
  engine::Vec3 Normal{0};     // surface normal at the hit point
  int Damage = 0;             // before the receiving body part's multiplier
  std::string ID;             // player ID of the attacker; empty when nobody is credited
  std::string Team;           // team of the attacker; empty for none
};

}  // namespace game
