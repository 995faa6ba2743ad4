#pragma once
// PhysicsSystem: one Bullet world per device, stepped on each physics step (0.02 s, one substep)
// after the components' OnPhysicsStep, and the game's ray and overlap queries.
//
// A step: push the static and kinematic colliders whose transform changed since they last took
// their pose, and the controllers (and teleport bodies whose transform game code moved), step Bullet, write the dynamic bodies back to their transforms,
// raise OnCollisionEnter for new contacts, then OnTriggerEnter/Stay/Exit.
//
// Triggers. A trigger pair needs a Rigidbody or a CharacterController on at least one side
// (scenery never meets scenery), and colliders of one object never meet each other, so a resting
// trigger (no body, no controller: a dropped item's) is tested only while something moving is
// near it, and costs nothing otherwise. Both sides receive the calls, on every live component of
// their object (disabled components included, as a script may use them to wake up). Exit comes
// the step after the shapes part, and also at once when one side stops taking part (disabled,
// deactivated or destroyed): the side that remains gets OnTriggerExit with the leaving collider,
// which is still valid during the call; the side that leaves gets nothing.
//
// Queries. Rays and overlaps skip triggers unless asked to include them. A ray that starts inside
// a collider does not report that collider (it sees only surfaces it enters through), and a zero
// direction, a negative, zero or non-finite distance give no hit. Layer masks have bit n for
// layer n; by default every layer but 2 ("ignore raycast") is tested.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace engine {

class Collider;
class Rigidbody;
class CharacterController;
class WheelCollider;

inline constexpr uint32_t kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kAllLayers = ~0u;
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody() const;
  GameObject* gameObject() const;
};

class PhysicsSystem : public WorldSystem {
 public:
  PhysicsSystem();
  ~PhysicsSystem() override;

  // The world's physics, made on first use.
  static PhysicsSystem& Of(World& world);

  Vec3 gravity() const { return gravity_; }
  void SetGravity(Vec3 g);

  // The nearest hit within maxDistance along `direction` (normalised here); false when none.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
               uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Ignore) const;
  // The same, passing through every collider of `passed`'s hierarchy (a character looking past its
  // own capsule and hit boxes); null passes nothing.
  bool RaycastPast(GameObject* passed, Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                   uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Ignore) const;
  // The nearest hit on each collider the ray meets, nearest first; equal distances keep the
  // colliders' creation order.
  std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                     uint32_t layerMask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore) const;
  // Every collider touching or inside the sphere, once each, in creation order. A negative or
  // non-finite radius finds nothing; zero is a point.
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore) const;

  // Colliders taking part, in creation order (for tools: the navigation mesh reads them).
  std::vector<Collider*> colliders() const;
  // Bullet's world, for the engine's own use (benchmarks, vehicles).
  btDiscreteDynamicsWorld& bullet();
  // The collider a Bullet object (and compound child) stands for, or nullptr.
  static Collider* ColliderOf(const btCollisionObject* object, int childIndex);

  void PhysicsStep(float step) override;
  // Triggers contact-tested in the last step: the moving ones, and the resting ones something
  // moving came near. A trigger lying where nothing moves is not tested at all.
  int triggerTests() const;

  // --- For colliders and bodies --------------------------------------------------------------
  void Add(Collider& collider);
  // With notify, the colliders still inside a trigger with it get OnTriggerExit.
  void Remove(Collider& collider, bool notify = true);
  void Add(Rigidbody& body);
  void Remove(Rigidbody& body);
  void RebuildBody(Rigidbody& body);
  void Add(WheelCollider& wheel);
  void Remove(WheelCollider& wheel);
  void RebuildCollider(Collider& collider);
  // Moves a collider's own Bullet object to its transform (after a controller's move).
  void Sync(Collider& collider);

 private:
  struct Impl;
  void AddOwnObject(Collider& collider);
  void RemoveOwnObject(Collider& collider);
  void BuildBody(Rigidbody& body);
  void ReleaseBody(Rigidbody& body);
  void DropPairsOf(Collider& collider);
  void UpdateTriggers();
  std::vector<Collider*> TriggersToTest();
  // The colliders of a body's object with Bullet objects of their own (triggers, meshes).
  std::vector<Collider*> OwnObjectsOf(Rigidbody& body) const;
  void UpdateContacts();

  std::unique_ptr<Impl> impl_;
  Vec3 gravity_{0, -9.81f, 0};
};

// Game-code forms on the current world; without one they find nothing.
bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
             uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Ignore);
std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                   uint32_t layerMask = kDefaultRaycastLayers,
                                   QueryTriggers triggers = QueryTriggers::Ignore);
std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore);

}  // namespace engine
