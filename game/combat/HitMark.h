#pragma once
// HitMark: a body part (or any collider object) that takes hits. An "OnHit" becomes damage on
// the DamageManager at the root of its hierarchy, times the part's multiplier, with the impact
// effect, the head-shot effect and, when the local player dealt it, the hit marker.
#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/combat/DamagePackage.h"

namespace game {

class DamageManager;

class HitMark : public engine::Component {
 public:
  engine::Prefab HeadShot;                 // cloned at the part when DamageMult is exactly 100
  engine::Ref<DamageManager> DamageManage;  // the root's, found at start
  engine::Prefab HitFX;                    // impact effect at the hit point
  float DamageMult = 1;                    // head above torso above limbs
  bool Freeze = false;                     // when false every hit shoves the part one unit

  static constexpr float kHeadShotMult = 100;
  static constexpr float kHitFXLife = 3;

  void OnHit(DamagePackage pack);
  // Feedback only: the hit marker and the impact effect, no damage.
  void OnHitTest(DamagePackage pack);
  void ParticleFX(engine::Vec3 position, engine::Vec3 normal);

  // damage × mult truncated towards zero, held within int (a NaN multiplier deals nothing).
  static int MultipliedDamage(int damage, float mult);

  void OnStart() override;
  static void Describe(engine::ClassBuilder<HitMark>& c);

 private:
  // Lights the hit marker of the local player's own character when it is the attacker.
  void MarkLocalAttacker(const std::string& attacker);
};

}  // namespace game
