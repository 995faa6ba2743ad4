/*
 * Turns a hit on a collider into its consequences, in order: head-shot effect, damage, hit marker,
 * shove, impact effect. OnHit runs the whole chain, while OnHitTest shares only the marker and
 * effect helpers. The DamageManage reference gates both damage and marker, so a part without one
 * can still move and show effects.
 */
#include "game/combat/HitMark.h"

#include <climits>
#include <cmath>

#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/combat/Crosshair.h"
#include "game/combat/DamageManager.h"
#include "game/control/ControlledCharacter.h"
#include "game/core/Vantor.h"
#include "game/net/GameManager.h"

namespace game {

using engine::Vec3;

void HitMark::OnStart() {
  // A reference that is already set is kept; the root is searched only when it is empty.
  if (!DamageManage) DamageManage = gameObject().root().GetComponent<DamageManager>();
}

int HitMark::MultipliedDamage(int damage, float mult) {
  // The limits are tested on the double, before the cast, because converting a NaN or out-of-range
  // double to int is undefined.
  double d = std::trunc(double(damage) * double(mult));
  if (std::isnan(d)) return 0;
  if (d >= double(INT_MAX)) return INT_MAX;
  if (d <= double(INT_MIN)) return INT_MIN;
  return int(d);
}

void HitMark::OnHit(DamagePackage pack) {
  // The match is exact: a multiplier of 99 or 101 shows no head-shot effect.
  if (DamageMult == kHeadShotMult && HeadShot)
    engine::Instantiate(HeadShot, transform().position(), transform().rotation());
  if (DamageManager* target = DamageManage.get()) {
    target->ApplyDamage(MultipliedDamage(pack.Damage, DamageMult), pack.Direction, pack.ID, pack.Team);
    MarkLocalAttacker(pack.ID);
  }
  // The length is both the validity test and the divisor: (0, 0, 10) has length 10 and shoves by
  // (0, 0, 1).
  float length = glm::length(pack.Direction);
  // A push without a direction (or a broken one) leaves the part where it is.
  if (!Freeze && length > 0 && std::isfinite(length))
    transform().SetPosition(transform().position() + pack.Direction / length);
  ParticleFX(pack.Position, pack.Normal);
}

void HitMark::OnHitTest(DamagePackage pack) {
  if (DamageManage) MarkLocalAttacker(pack.ID);
  ParticleFX(pack.Position, pack.Normal);
}

void HitMark::ParticleFX(Vec3 position, Vec3 normal) {
  if (!HitFX) return;
  engine::GameObject* fx = engine::Instantiate(HitFX, position, engine::math::Identity());
  if (!fx) return;
  // A zero normal gives no facing, so the effect then keeps the identity rotation.
  if (glm::length(normal) > 0) fx->transform().SetForward(normal);
  world().Destroy(fx, kHitFXLife);
}

void HitMark::MarkLocalAttacker(const std::string& attacker) {
  GameManager* gm = Vantor::gameManager();
  // The empty check keeps a hit without an attacker from matching a PlayerID that is itself empty.
  if (!gm || attacker.empty() || gm->PlayerID != attacker) return;
  for (Crosshair* crosshair : world().FindObjectsOfType<Crosshair>()) {
    auto* holder = crosshair->gameObject().root().GetComponent<ControlledCharacter>();
    if (holder && holder->IsLocalPlayerCharacter()) crosshair->Hit();
  }
}

void HitMark::Describe(engine::ClassBuilder<HitMark>& c) {
  c.Field("HeadShot", &HitMark::HeadShot);
  c.Field("DamageManage", &HitMark::DamageManage);
  c.Field("HitFX", &HitMark::HitFX);
  c.Field("DamageMult", &HitMark::DamageMult);
  c.Field("Freeze", &HitMark::Freeze);
  c.Message("OnHit", &HitMark::OnHit);
  c.Message("OnHitTest", &HitMark::OnHitTest);
}

VANTOR_COMPONENT(HitMark, engine::Component);

}  // namespace game
