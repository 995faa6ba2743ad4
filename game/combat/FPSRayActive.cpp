/*
 * Turns attack, look and pickup directions into messages sent by name to the objects that physics
 * queries find; it changes no hit points itself. The penetrating rays share Route, which filters,
 * sorts and limits the hits before it sends a DamagePackage. The sphere attack and its silent test
 * share ConeHits, so both agree on who is in reach. The interaction rays share Interact, which
 * gathers its receivers before it sends. Nothing is remembered between calls: a result depends on
 * the arguments, the tag lists and the colliders present at that moment.
 */
#include "game/combat/FPSRayActive.h"

#include <algorithm>
#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/combat/DamageManager.h"
#include "game/combat/DamagePackage.h"

// Sections: tags and owners; penetrating rays; the sphere and cone; interaction rays; registration.

namespace game {

using engine::Vec3;

// --- tags and owners ------------------------------------------------------------------------------

bool FPSRayActive::tagCheck(const engine::GameObject& obj) const {
  // An empty IgnoreTag lets every object through, since none_of over no elements is true.
  return std::none_of(IgnoreTag.begin(), IgnoreTag.end(), [&](const std::string& t) { return obj.CompareTag(t); });
}

// With an empty DestroyerTag nothing stops a ray early, and only hitmax or the ray's length ends
// it.
bool FPSRayActive::tagDestroyerCheck(const engine::GameObject& obj) const {
  return std::any_of(DestroyerTag.begin(), DestroyerTag.end(), [&](const std::string& t) { return obj.CompareTag(t); });
}

// Comparing roots covers parents and siblings as well as children. It also means that whatever is
// parented under the same root as the character cannot be hit by its attacks.
bool FPSRayActive::IsOwnHierarchy(engine::GameObject& obj) const {
  engine::GameObject& self = gameObject();
  return &obj == &self || &obj.root() == &self.root();
}

// --- penetrating rays -----------------------------------------------------------------------------

bool FPSRayActive::ShootRay(Vec3 origin, const std::vector<Vec3>& direction, int damage, float size, int hitmax,
                            const std::string& id, const std::string& team) {
  return Route("OnHit", origin, direction, damage, size, hitmax, id, team);
}

bool FPSRayActive::ShootRayTest(Vec3 origin, const std::vector<Vec3>& direction, int damage, float size, int hitmax,
                                const std::string& id, const std::string& team) {
  return Route("OnHitTest", origin, direction, damage, size, hitmax, id, team);
}

// Each direction gets its own raycast and its own count against hitmax, so several pellets can
// each notify the same object. The result is true if at least one message went out over all
// directions.
bool FPSRayActive::Route(const char* message, Vec3 origin, const std::vector<Vec3>& direction, int damage, float size,
                         int hitmax, const std::string& id, const std::string& team) {
  bool sent = false;
  // Needed up front because the loop below counts after sending: without it a hitmax of 0 would
  // still notify one object.
  if (hitmax <= 0) return false;
  engine::PhysicsSystem& physics = engine::PhysicsSystem::Of(world());
  for (Vec3 d : direction) {
    std::vector<engine::RaycastHit> hits = physics.RaycastAll(origin, d, size);
    std::vector<casthit> candidates;
    for (size_t i = 0; i < hits.size(); ++i) {
      engine::GameObject* obj = hits[i].gameObject();
      // Filtering comes before counting, so a skipped object neither uses up hitmax nor stops the
      // ray. With a "Player" in front of B and a hitmax of 1, B is still notified.
      if (!hits[i].collider || !obj || !tagCheck(*obj) || IsOwnHierarchy(*obj)) continue;
      candidates.push_back({int(i), glm::length(hits[i].point - origin), obj->name()});
    }
    // Hits at raw distances 9, 3 and 6 become 3, 6, 9, so a hitmax of 2 notifies those at 3 and 6.
    // Equal distances keep their raw order. Only the candidates move; index still points into the
    // unsorted hits.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const casthit& a, const casthit& b) { return a.distance < b.distance; });
    int notified = 0;
    for (const casthit& c : candidates) {
      const engine::RaycastHit& hit = hits[size_t(c.index)];
      engine::GameObject* obj = hit.gameObject();  // destruction waits for the frame's end
      DamagePackage pack;
      pack.Position = hit.point;
      // Passed on without normalising, so the length a caller gives the direction reaches the
      // receiver.
      pack.Direction = d;
      pack.Normal = hit.normal;
      pack.Damage = damage;
      pack.ID = id;
      pack.Team = team;
      // Read before the message goes out, so a handler that changes the tag cannot alter whether
      // the ray stops here.
      bool stops = tagDestroyerCheck(*obj);
      obj->SendMessage(message, pack);
      sent = true;
      // The stopping object has already been notified and counted. For A, Wall, C with a hitmax of
      // 5, A and Wall hear the message and C does not.
      if (++notified >= hitmax || stops) break;
    }
  }
  return sent;
}

// Looks at the nearest hit only and consults neither tag list. A miss sends nothing.
void FPSRayActive::ShootRayOnce(Vec3 origin, Vec3 direction, const std::string& id, const std::string& team) {
  engine::RaycastHit hit;
  if (!engine::PhysicsSystem::Of(world()).Raycast(origin, direction, kShootOnceLength, hit)) return;
  engine::GameObject* obj = hit.gameObject();
  if (!obj || obj == &gameObject()) return;
  DamagePackage pack{hit.point, direction, hit.normal, kShootOnceDamage, id, team};
  obj->SendMessage("OnHit", pack);
}

// --- the sphere and cone ----------------------------------------------------------------------------

std::vector<engine::Collider*> FPSRayActive::ConeHits(Vec3 origin, Vec3 forward, float size, float dot,
                                                      bool log) const {
  std::vector<engine::Collider*> hit;
  for (engine::Collider* c : engine::PhysicsSystem::Of(world()).OverlapSphere(origin, size)) {
    if (!c || IsOwnHierarchy(c->gameObject())) continue;
    if (log) world().log().Write("Overlap: " + c->gameObject().root().name());
    // Measured to the object's position, not to the nearest point of its collider. A wide collider
    // can touch the sphere and still fall outside the cone.
    Vec3 to = c->gameObject().transform().position() - origin;
    float length = glm::length(to);
    // A candidate standing at the origin itself is in front of whoever stands there.
    to = length > 0 ? to / length : forward;
    // The dot product is the cosine of the angle only if forward has unit length. With dot at 0.5
    // the cone reaches 60 degrees to each side: 30 degrees gives 0.87 and passes, 90 gives 0 and
    // fails.
    if (glm::dot(to, forward) >= dot) hit.push_back(c);
  }
  return hit;
}

bool FPSRayActive::Overlap(Vec3 origin, Vec3 forward, int damage, float size, float dot, const std::string& id,
                           const std::string& team) {
  std::vector<engine::Collider*> hit = ConeHits(origin, forward, size, dot, true);
  for (engine::Collider* c : hit) {
    Vec3 at = c->gameObject().transform().position();
    Vec3 to = at - origin;
    float length = glm::length(to);
    // An overlap has no surface normal, so the Normal field carries the direction from origin to
    // the target, or forward when the two coincide.
    DamagePackage pack{at, forward, length > 0 ? to / length : forward, damage, id, team};
    c->gameObject().SendMessage("OnHit", pack);
  }
  return !hit.empty();
}

// Damage, id and team are unnamed because they cannot affect the answer; the signature matches
// Overlap, so a caller can pass both the same arguments.
bool FPSRayActive::OverlapTest(Vec3 origin, Vec3 forward, int, float size, float dot, const std::string&,
                               const std::string&) const {
  return !ConeHits(origin, forward, size, dot, false).empty();
}

// --- interaction rays -------------------------------------------------------------------------------

void FPSRayActive::Interact(const char* message, Vec3 origin, Vec3 direction, const engine::MessageArg& arg) {
  // Unlike the damage rays, this applies neither the tag lists nor the own-hierarchy rule.
  // Receivers are gathered first, so no handler runs while the hits are still being read.
  std::vector<engine::GameObject*> reached;
  for (const engine::RaycastHit& hit : engine::PhysicsSystem::Of(world()).RaycastAll(origin, direction, kInteractionLength)) {
    engine::GameObject* obj = hit.gameObject();
    // An object with several colliders on the ray still hears the message once.
    if (obj && std::find(reached.begin(), reached.end(), obj) == reached.end()) reached.push_back(obj);
  }
  for (engine::GameObject* obj : reached) obj->SendMessage(message, arg);
}

void FPSRayActive::CheckingRay(Vec3 origin, Vec3 direction) { Interact("GetInfo", origin, direction, {}); }

void FPSRayActive::ActiveRay(Vec3 origin, Vec3 direction) {
  // Handed over as the base engine::Component*, the parameter type a handler such as HitLog's
  // Pickup declares.
  Interact("Pickup", origin, direction, static_cast<engine::Component*>(gameObject().GetComponent<DamageManager>()));
}

void FPSRayActive::ActiveLocalRay(Vec3 origin, Vec3 direction) {
  Interact("PickupLocal", origin, direction,
           static_cast<engine::Component*>(gameObject().GetComponent<DamageManager>()));
}

// --- registration -----------------------------------------------------------------------------------

void FPSRayActive::Describe(engine::ClassBuilder<FPSRayActive>& c) {
  // Only these three fields are registered; the reaches and ShootRayOnce's damage are constants
  // that change only in code.
  c.Field("Sorting", &FPSRayActive::Sorting);
  c.Field("IgnoreTag", &FPSRayActive::IgnoreTag);
  c.Field("DestroyerTag", &FPSRayActive::DestroyerTag);
}

VANTOR_COMPONENT(FPSRayActive, engine::Component);

}  // namespace game
