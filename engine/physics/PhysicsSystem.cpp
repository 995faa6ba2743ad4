// The physics step and queries.
//   1. set-up and registration   colliders and bodies entering and leaving Bullet's world
//   2. the step                  push, step, write back, contacts, triggers
//   3. queries                   rays and overlaps
#include "engine/physics/PhysicsSystem.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Vehicles.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

using physics::FromBullet;
using physics::ToBullet;

namespace {

// Broadphase groups: scenery and controllers meet only dynamic bodies; triggers meet nothing in
// the solver (they are tested with contact queries).
constexpr int kSceneryGroup = btBroadphaseProxy::StaticFilter;
// Bullet pairs two objects when each one's group is in the other's mask, so a group added here has
// to be named in the masks on both sides.
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr float kMaxRayLength = 10000;  // 10 km: longer rays lose precision in Bullet's fractions
// Bullet keeps contact points for shapes that are near but still apart, with a positive distance.
// Contacts and overlaps both drop points beyond this gap.
constexpr float kTouching = 1e-4f;      // a separation this small counts as touching
// The window grows with the ray: 1 cm on a 10 km ray, a thousandth of a millimetre on a 1 m ray.
constexpr float kTieFraction = 1e-6f;   // ray hits this close (as a share of the ray) are a tie
constexpr float kTriggerSlack = 0.05f;  // added to a mover's bounds when looking for resting triggers

// A layer outside 0..31 counts as layer 0, which also avoids an undefined shift: layer 5 gives 32,
// layer 40 gives 1.
uint32_t LayerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 1u; }

// A null collider fails, so the result of ColliderOf can be passed in unchecked.
bool Passes(const Collider* c, uint32_t mask, QueryTriggers triggers) {
  return c && (LayerBit(c->layer) & mask) && (!c->isTrigger || triggers == QueryTriggers::Collide);
}

// Every live component of the collider's object, for the physics callbacks.
template <class Fn>
void ForEachComponent(Collider& c, Fn&& fn) {
  GameObject& o = c.gameObject();
  if (o.destroying()) return;
  // Refs are gathered before the first call because a callback may add or destroy components,
  // which would upset a loop over the live list. A component that is gone by its turn is skipped.
  std::vector<Ref<Component>> targets;
  for (const auto& component : o.components()) targets.emplace_back(component.get());
  for (const Ref<Component>& target : targets)
    if (Component* component = target.get()) fn(*component);
}

// Converts a per-second drag into the damping value Bullet needs to lose the same share of speed
// in one step. The step must be above zero, since it is divided by.
float StepDamping(float perSecond, float step) {
  // The game's drag takes drag * step of the speed each step; Bullet's keeps (1 - d)^step.
  if (!std::isfinite(perSecond)) perSecond = 0;  // a broken drag value must not reach Bullet
  // With drag 2 and step 0.02, kept is 0.96 and the result is 1 - 0.96^50, about 0.87; Bullet then
  // keeps 0.13^0.02, which is 0.96 again. A drag of 50 or more at that step gives kept 0 and stops
  // the body at once.
  float kept = std::clamp(1 - std::max(perSecond, 0.f) * step, 0.f, 1.f);
  return std::clamp(1 - std::pow(kept, 1 / step), 0.f, 1.f);
}

// Pass controller as true only for a CharacterController, as the cast below is unchecked. Its
// center is added as it stands, neither turned nor scaled.
btTransform ColliderPose(const Collider& c, bool controller) {
  const Transform& t = c.gameObject().transform();
  Vec3 position = t.position();
  if (controller)  // upright whatever the object's rotation
    return btTransform(btQuaternion::getIdentity(), ToBullet(position + static_cast<const CharacterController&>(c).center));
  Quat rotation = t.rotation();
  Vec3 offset = rotation * c.offset();
  return btTransform(ToBullet(rotation), ToBullet(position + offset));
}

// The comparison is exact, so the smallest change counts as a move and slow drift is not lost.
bool SamePose(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}

using PairKey = std::pair<uint64_t, uint64_t>;
// Puts the smaller serial first, so a pair has one key whichever side is named first: serials 7
// and 3 give {3, 7} both ways.
PairKey KeyOf(const Collider& a, const Collider& b) {
  return a.serial() < b.serial() ? PairKey{a.serial(), b.serial()} : PairKey{b.serial(), a.serial()};
}

}  // namespace

// The user index says which type the user pointer holds, so it must be read before the cast. For a
// body, childIndex picks the collider inside its compound.
Collider* PhysicsSystem::ColliderOf(const btCollisionObject* object, int childIndex) {
  if (!object) return nullptr;
  if (object->getUserIndex() == physics::kColliderOwner) return static_cast<Collider*>(object->getUserPointer());
  if (object->getUserIndex() == physics::kBodyOwner) {
    auto* body = static_cast<Rigidbody*>(object->getUserPointer());
    if (body->children_.empty()) return nullptr;
    // Bullet gives -1 when it has no child to report; that or any index out of range falls back to
    // the first child.
    if (childIndex < 0 || size_t(childIndex) >= body->children_.size()) childIndex = 0;
    return body->children_[size_t(childIndex)];
  }
  return nullptr;
}

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }

// --- 1. set-up and registration ------------------------------------------------------------------

struct PhysicsSystem::Impl {
  // Order matters: the world is built from the four members above it, and vehicles from the world.
  // Destruction runs in reverse, so each goes before what it points at.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  // The serial order carries through to child indices in BuildBody, which walks this list.
  std::vector<Collider*> colliders;  // taking part, by serial
  std::vector<Rigidbody*> bodies;
  // Starts at 1 because a serial of 0 marks a collider that has not been given one yet.
  uint64_t nextSerial = 1;

  struct Pair {
    Ref<Collider> a, b;
    // Cleared at the start of UpdateTriggers and set when the overlap is found again; a pair still
    // unseen at the end has parted.
    bool seen = false;
  };
  std::map<PairKey, Pair> triggerPairs;
  std::vector<Collider*> controllers;  // taking part: they move without a body
  int triggerTests = 0;                // triggers contact-tested in the last step
  // Pairs that touched in the last step. A pair found here again is an old contact and raises no
  // new enter event.
  std::set<PairKey> contactPairs;
  Vehicles vehicles{world};
};

PhysicsSystem::PhysicsSystem() : impl_(std::make_unique<Impl>()) {
  impl_->world.setGravity(ToBullet(gravity_));
  impl_->world.setForceUpdateAllAabbs(false);  // scenery bounds move only when we move it
}

PhysicsSystem::~PhysicsSystem() {
  // Objects are gone before systems; anything left registered is dropped without callbacks.
  impl_->vehicles.MarkDirty();
  // Colliders and bodies hold their own Bullet objects and may outlive this system, so those
  // objects must leave the world while it still exists. With system_ null, a later Remove returns
  // at once.
  for (Collider* c : impl_->colliders) {
    RemoveOwnObject(*c);
    c->system_ = nullptr;
    c->body_ = nullptr;
  }
  for (Rigidbody* b : impl_->bodies) {
    ReleaseBody(*b);
    b->system_ = nullptr;
  }
}

// Adds the system when the world has none, unlike the free query functions at the end, which just
// look it up and report nothing.
PhysicsSystem& PhysicsSystem::Of(World& world) {
  if (PhysicsSystem* found = world.GetSystem<PhysicsSystem>()) return *found;
  return world.AddSystem<PhysicsSystem>();
}

void PhysicsSystem::SetGravity(Vec3 g) {
  gravity_ = g;
  impl_->world.setGravity(ToBullet(g));
  // Bullet stores gravity in each body as well as in the world, so the bodies already registered
  // are updated here. Kinematic and gravity-free ones keep what they have.
  for (Rigidbody* b : impl_->bodies)
    if (b->body_ && b->useGravity && !b->isKinematic_) b->body_->setGravity(ToBullet(g));
}

btDiscreteDynamicsWorld& PhysicsSystem::bullet() { return impl_->world; }
int PhysicsSystem::triggerTests() const { return impl_->triggerTests; }

std::vector<Collider*> PhysicsSystem::colliders() const { return impl_->colliders; }

namespace {
// Joins its object's Rigidbody: a solid convex shape (boxes, spheres, capsules).
bool JoinsBody(const Collider& c) {
  // Whatever fails this test gets a Bullet object of its own through AddOwnObject, even when its
  // object has a Rigidbody. A collider without a shape fails too.
  return !c.isTrigger && !dynamic_cast<const CharacterController*>(&c) && c.shape() && c.shape()->isConvex();
}
}  // namespace

void PhysicsSystem::Add(Collider& c) {
  if (c.system_) return;
  c.system_ = this;
  // The serial is given once and survives Remove, so a collider that is switched off and on keeps
  // its place in every ordering.
  if (c.serial_ == 0) c.serial_ = impl_->nextSerial++;
  auto& list = impl_->colliders;
  // A returning collider can have an older serial than those present, so it is inserted rather
  // than appended: 2 coming back to 1, 3, 4 lands between 1 and 3.
  list.insert(std::upper_bound(list.begin(), list.end(), &c,
                               [](const Collider* a, const Collider* b) { return a->serial() < b->serial(); }),
              &c);
  c.controller_ = dynamic_cast<CharacterController*>(&c) != nullptr;
  if (c.controller_) impl_->controllers.push_back(&c);
  Vec3 scale = c.transform().lossyScale();
  c.shape_ = c.BuildShape(scale, c.offset_);
  // PhysicsStep compares this with the current scale to tell when the shape is out of date.
  c.builtScale_ = scale;
  Rigidbody* body = c.attachedRigidbody();
  // The collider is already listed, so the rebuild picks it up. If the body has not registered
  // yet, the collider gets its own object for now, and BuildBody replaces that when the body
  // arrives.
  if (body && body->system_ == this && JoinsBody(c))
    RebuildBody(*body);
  else
    AddOwnObject(c);
}

void PhysicsSystem::Remove(Collider& c, bool notify) {
  if (c.system_ != this) return;
  // Exit callbacks run first, while the collider is still registered and has its shape.
  if (notify) DropPairsOf(c);
  auto& list = impl_->colliders;
  list.erase(std::remove(list.begin(), list.end(), &c), list.end());
  auto& controllers = impl_->controllers;
  controllers.erase(std::remove(controllers.begin(), controllers.end(), &c), controllers.end());
  // Contact pairs are forgotten without a callback. As the serial is kept, a stale pair would
  // suppress OnCollisionEnter if the collider came back still touching.
  for (auto it = impl_->contactPairs.begin(); it != impl_->contactPairs.end();)
    it = it->first == c.serial() || it->second == c.serial() ? impl_->contactPairs.erase(it) : std::next(it);
  c.system_ = nullptr;
  if (Rigidbody* body = c.body_) {
    // The collider has left the list and has no system by now, so the rebuilt body is made without
    // it. Clearing the link first also makes ReleaseBody pass it over.
    c.body_ = nullptr;
    c.childIndex_ = -1;
    RebuildBody(*body);
  }
  RemoveOwnObject(c);
  // The shape goes last, because the body's compound and the collider's own object both point at
  // it until they are released.
  c.shape_.reset();
}

// Replaces the shape after a change of scale or settings. Everything that points at the old shape
// is taken down first, then built again around the new one.
void PhysicsSystem::RebuildCollider(Collider& c) {
  if (c.system_ != this) return;
  Rigidbody* body = c.body_;
  // The Bullet body is destroyed and remade below, so its motion is saved here and put back
  // afterwards.
  btVector3 linear(0, 0, 0), angular(0, 0, 0);
  if (body && body->body_) {
    linear = body->body_->getLinearVelocity();
    angular = body->body_->getAngularVelocity();
  }
  if (body) ReleaseBody(*body);  // the compound points at the old shape
  RemoveOwnObject(c);
  c.shape_.reset();
  Vec3 scale = c.transform().lossyScale();
  c.shape_ = c.BuildShape(scale, c.offset_);
  c.builtScale_ = scale;
  if (body) {
    BuildBody(*body);
    if (!body->isKinematic_) {
      body->body_->setLinearVelocity(linear);
      body->body_->setAngularVelocity(angular);
    }
  }
  // The change may also alter where the collider belongs. One that became solid joins its object's
  // body here; one that became a trigger was left out by BuildBody, has no body_, and gets its own
  // object instead.
  Rigidbody* attached = c.attachedRigidbody();
  if (attached && attached != body && attached->system_ == this && JoinsBody(c)) RebuildBody(*attached);
  if (!c.body_) AddOwnObject(c);
}

// Does nothing when the object exists or there is no shape, so callers may ask more than once.
void PhysicsSystem::AddOwnObject(Collider& c) {
  if (c.object_ || !c.shape_) return;
  c.object_ = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object_;
  o.setCollisionShape(c.shape_.get());
  // The stamp matches the pose set on the next line, so PhysicsStep leaves the collider alone
  // until its transform changes again.
  c.syncedAt_ = c.world().transformChanges();
  o.setWorldTransform(ColliderPose(c, c.controller_));
  o.setUserPointer(&c);
  o.setUserIndex(physics::kColliderOwner);
  int flags = c.controller_ ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  // Bullet re-reads the bounds of every active object each step, and each re-read moves the object
  // into the broadphase's changing set. What follows its transform is moved by Sync, which updates
  // its bounds itself; only controllers, which set their own pose in a move, keep Bullet's update.
  if (!c.controller_) o.setActivationState(ISLAND_SLEEPING);
  // With an empty mask the broadphase pairs the trigger with nothing and the solver does not see
  // it. UpdateTriggers finds its overlaps instead.
  if (c.isTrigger)
    impl_->world.addCollisionObject(&o, kTriggerGroup, 0);
  else
    impl_->world.addCollisionObject(&o, kSceneryGroup, kDynamicGroup);
}

void PhysicsSystem::RemoveOwnObject(Collider& c) {
  if (!c.object_) return;
  impl_->world.removeCollisionObject(c.object_.get());
  c.object_.reset();
}

void PhysicsSystem::Add(Rigidbody& b) {
  if (b.system_) return;
  b.system_ = this;
  impl_->bodies.push_back(&b);
  BuildBody(b);
}

void PhysicsSystem::Remove(Rigidbody& b) {
  if (b.system_ != this) return;
  // Copied because ReleaseBody empties the list.
  std::vector<Collider*> children = b.children_;
  ReleaseBody(b);
  b.system_ = nullptr;
  auto& list = impl_->bodies;
  list.erase(std::remove(list.begin(), list.end(), &b), list.end());
  // Colliders still registered turn into scenery with objects of their own; without this they
  // would drop out of the world along with the body.
  for (Collider* c : children)
    if (c->system_ == this) AddOwnObject(*c);
}

// Swaps the Bullet body for a new one built from the current fields and colliders, since BuildBody
// reads them just once. A body that was dynamic and stays so keeps its velocity.
void PhysicsSystem::RebuildBody(Rigidbody& b) {
  if (b.system_ != this) return;
  btVector3 linear(0, 0, 0), angular(0, 0, 0);
  bool wasDynamic = b.body_ && !b.body_->isKinematicObject();  // one that turns dynamic starts at rest
  if (b.body_) {
    linear = b.body_->getLinearVelocity();
    angular = b.body_->getAngularVelocity();
  }
  ReleaseBody(b);
  BuildBody(b);
  if (wasDynamic && !b.isKinematic_) {
    b.body_->setLinearVelocity(linear);
    b.body_->setAngularVelocity(angular);
  }
}

// Expects the old body to be released or not yet made: assigning a new compound would destroy one
// that a live body still points at.
void PhysicsSystem::BuildBody(Rigidbody& b) {
  GameObject& object = b.gameObject();
  Transform& t = object.transform();
  // Bullet puts a body's origin at its centre of mass, so children shift by -comOffset and the
  // body by +comOffset. With the object at y = 10 and comOffset y = -0.5, the body sits at 9.5 and
  // a centred collider is child (0, 0.5, 0), which is y = 10 again.
  Vec3 comOffset = b.centerOfMass_ * t.lossyScale();
  b.compound_ = std::make_unique<btCompoundShape>();
  b.children_.clear();
  for (Collider* c : impl_->colliders) {
    if (&c->gameObject() != &object || !JoinsBody(*c)) continue;
    // A collider that registered before its body has its own static object; left in place, the
    // body would collide with it.
    RemoveOwnObject(*c);
    c->body_ = &b;
    // Must equal the position in the compound, as ColliderOf turns the child index Bullet reports
    // back into a collider through children_.
    c->childIndex_ = int(b.children_.size());
    b.children_.push_back(c);
    b.compound_->addChildShape(btTransform(btQuaternion::getIdentity(), ToBullet(c->offset_ - comOffset)), c->shape_.get());
  }
  // A mass that is not a number would spread NaN to every body this one touches.
  float mass = b.isKinematic_ ? 0.f : std::isfinite(b.mass) ? std::max(b.mass, 1e-4f) : 1.f;
  // Stays zero for a kinematic body: with zero mass as well, Bullet treats it as something
  // contacts cannot push.
  btVector3 inertia(0, 0, 0);
  if (!b.isKinematic_) {
    // One collider gets its shape's own inertia, moved to the centre of mass by the parallel axis
    // rule. Mass 2 with the child 0.5 up adds 2 * 0.25 = 0.5 about x and z and nothing about y.
    if (b.children_.size() == 1) {
      b.children_[0]->shape_->calculateLocalInertia(mass, inertia);
      btVector3 d = b.compound_->getChildTransform(0).getOrigin();
      inertia += mass * btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(), d.x() * d.x() + d.y() * d.y());
    } else if (!b.children_.empty()) {
      // For several children Bullet estimates the inertia from the bounding box of the whole
      // compound.
      b.compound_->calculateLocalInertia(mass, inertia);
    } else {
      // No shape to measure, so a made-up value is used: mass 10 gives 1 about each axis. Zero
      // would make Bullet refuse to turn the body at all.
      inertia = btVector3(1, 1, 1) * (0.1f * mass);
    }
  }
  // No motion state is given, so poses pass straight through the world transform, written before
  // the step and read after it.
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.compound_.get(), inertia);
  b.body_ = std::make_unique<btRigidBody>(info);
  btRigidBody& body = *b.body_;
  Quat rotation = t.rotation();
  Vec3 position = t.position();
  body.setWorldTransform(btTransform(ToBullet(rotation), ToBullet(position + rotation * comOffset)));
  // The constructor left this at the identity. Bullet measures a kinematic body's velocity from
  // this pose to the current one, so the first step would see a jump from the world's origin.
  body.setInterpolationWorldTransform(body.getWorldTransform());
  body.setUserPointer(&b);
  body.setUserIndex(physics::kBodyOwner);
  body.setActivationState(DISABLE_DEACTIVATION);  // bodies never sleep: scenery may vanish under them
  // A starting value; PhysicsStep sets the damping again with the real step length before each
  // step.
  body.setDamping(StepDamping(b.drag, 0.02f), StepDamping(b.angularDrag, 0.02f));
  int group = b.isKinematic_ ? kKinematicGroup : kDynamicGroup;
  // A body without colliders meets nothing. A kinematic one meets dynamic bodies alone, as scenery
  // and other kinematic bodies would not be moved by it.
  int mask = b.children_.empty() ? 0 : b.isKinematic_ ? kDynamicGroup : (kDynamicGroup | kSceneryGroup | kKinematicGroup);
  if (b.isKinematic_) body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  // Must be set before addRigidBody, which hands the world's gravity to any dynamic body that
  // lacks this flag.
  if (!b.useGravity) body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  impl_->world.addRigidBody(&body, group, mask);
  if (!b.useGravity) body.setGravity(btVector3(0, 0, 0));
  // Records the pose the body was built from, so the next step does not mistake it for a teleport
  // by game code.
  b.writtenPosition_ = position;
  b.writtenRotation_ = rotation;
}

void PhysicsSystem::Add(WheelCollider& wheel) { impl_->vehicles.Add(wheel); }
void PhysicsSystem::Remove(WheelCollider& wheel) { impl_->vehicles.Remove(wheel); }

void PhysicsSystem::ReleaseBody(Rigidbody& b) {
  // Vehicles are told on every release, because the btRigidBody is destroyed here and a rebuild
  // gives a different one.
  impl_->vehicles.MarkDirty();
  // The order follows the pointers: the world lets go of the body, the body is destroyed, and the
  // compound it used goes last. The child shapes belong to the colliders and stay.
  if (b.body_) impl_->world.removeRigidBody(b.body_.get());
  b.body_.reset();
  for (Collider* c : b.children_)
    if (c->body_ == &b) {
      c->body_ = nullptr;
      c->childIndex_ = -1;
    }
  b.children_.clear();
  b.compound_.reset();
}

void PhysicsSystem::Sync(Collider& c) {
  if (!c.object_) return;
  // Stamped before the early return below, so a transform that changed without moving the collider
  // is not looked at again next step.
  c.syncedAt_ = c.world().transformChanges();
  btTransform pose = ColliderPose(c, c.controller_);
  if (SamePose(pose, c.object_->getWorldTransform())) return;
  c.object_->setWorldTransform(pose);
  // The world is told not to refresh bounds by itself and most of these objects are marked asleep,
  // so without this call rays and overlaps would look for the collider at its old place.
  impl_->world.updateSingleAabb(c.object_.get());
}

// Ends each trigger pair of a collider that is leaving and tells the other side. The leaver itself
// gets no callback.
void PhysicsSystem::DropPairsOf(Collider& c) {
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> exits;  // survivor, leaver
  for (auto it = impl_->triggerPairs.begin(); it != impl_->triggerPairs.end();) {
    if (it->first.first != c.serial() && it->first.second != c.serial()) {
      ++it;
      continue;
    }
    Ref<Collider> other = it->second.a.get() == &c ? it->second.b : it->second.a;
    exits.emplace_back(other, Ref<Collider>(&c));
    it = impl_->triggerPairs.erase(it);
  }
  // Callbacks wait until the map has been walked, since they may add or remove pairs. Refs are
  // read again each time because an earlier callback may have destroyed either side.
  for (auto& [survivor, leaver] : exits) {
    Collider* s = survivor.get();
    Collider* l = leaver.get();
    if (s && l) ForEachComponent(*s, [&](Component& target) { target.OnTriggerExit(*l); });
  }
}

// --- 2. the step --------------------------------------------------------------------------------

void PhysicsSystem::PhysicsStep(float step) {
  Impl& m = *impl_;
  // Scenery and controllers follow their transforms; a changed scale rebuilds the shape. Only what
  // moved since it last took its pose is read again: a level's scenery costs nothing while it
  // stands. Controllers are read every step, as their capsule's centre is an authored field.
  std::vector<Ref<Collider>> rescaled;
  for (Collider* c : m.colliders) {
    // A collider that is part of a body has no object of its own; the body loop below moves it.
    if (!c->object_) continue;
    if (c->controller_) {
      Sync(*c);
      continue;
    }
    if (!c->transform().ChangedSince(c->syncedAt_)) continue;
    if (c->transform().lossyScale() != c->builtScale_) {
      // No Sync is needed for this one: the rebuild makes a new object, which takes the current
      // pose.
      rescaled.emplace_back(c);
      continue;
    }
    Sync(*c);
  }
  for (const Ref<Collider>& c : rescaled)
    if (c) RebuildCollider(*c);
  for (Rigidbody* b : m.bodies) {
    if (!b->body_) continue;
    Transform& t = b->transform();
    Vec3 position = t.position();
    Quat rotation = t.rotation();
    btRigidBody& body = *b->body_;
    Vec3 comOffset = b->centerOfMass_ * t.lossyScale();
    if (b->isKinematic_) {
      // Only the world transform is set. The interpolation pose keeps the old place, and Bullet
      // derives the velocity from the difference: 0.1 m in a 0.02 s step is 5 m/s, which is how a
      // moving platform carries things.
      body.setWorldTransform(btTransform(ToBullet(rotation), ToBullet(position + rotation * comOffset)));
    } else if (position != b->writtenPosition_ || rotation != b->writtenRotation_) {
      // Game code moved it: teleport, keeping the velocity.
      btTransform pose(ToBullet(rotation), ToBullet(position + rotation * comOffset));
      body.setWorldTransform(pose);
      body.setInterpolationWorldTransform(pose);
    }
    body.setDamping(StepDamping(b->drag, step), StepDamping(b->angularDrag, step));
    // Saved before the solver changes it, so collision events can report the speed of the impact
    // rather than what is left after it.
    b->velocityBeforeStep_ = FromBullet(body.getLinearVelocity());
  }

  m.vehicles.BeforeStep(step);
  // Zero substeps makes Bullet advance once by exactly this step, with no time carried over to the
  // next call.
  m.world.stepSimulation(step, 0, step);
  m.vehicles.AfterStep(step);

  for (Rigidbody* b : m.bodies) {
    if (!b->body_) continue;
    Transform& t = b->transform();
    if (b->isKinematic_) {
      // Bullet works out a kinematic body's velocity during the step, and contacts do not alter
      // it, so it is read afterwards.
      b->velocityBeforeStep_ = FromBullet(b->body_->getLinearVelocity());
      continue;
    }
    const btTransform& pose = b->body_->getWorldTransform();
    Quat rotation = FromBullet(pose.getRotation());
    Vec3 comOffset = b->centerOfMass_ * t.lossyScale();
    // Reverses the shift made in BuildBody: a body origin at y = 9.5 with a centre of mass 0.5
    // below the object puts the object back at 10.
    t.SetPositionAndRotation(FromBullet(pose.getOrigin()) - rotation * comOffset, rotation);
    // Read back from the transform instead of copied from the values above. Rounding inside it
    // could change the last digits, and the exact comparison before the next step would then see a
    // teleport.
    b->writtenPosition_ = t.position();
    b->writtenRotation_ = t.rotation();
  }
  // Triggers and other own objects on moved bodies' objects follow them before the tests.
  for (Rigidbody* b : m.bodies)
    for (Collider* c : OwnObjectsOf(*b)) Sync(*c);

  // Game callbacks start here, after the last pose is written, so they see every body where the
  // step left it.
  UpdateContacts();
  UpdateTriggers();
}

namespace {
// Zero for a null collider and for one without a Rigidbody, which includes a controller without
// one even while it walks.
Vec3 VelocityOf(const Collider* c) {
  Rigidbody* b = c ? c->attachedRigidbody() : nullptr;
  return b ? b->velocityBeforeStep() : Vec3(0);
}
}  // namespace

void PhysicsSystem::UpdateContacts() {
  Impl& m = *impl_;
  struct Event {
    Ref<Collider> receiver, other;
    Collision collision;
  };
  // Events are collected first and delivered after the scan, because a callback may destroy
  // colliders and with them the manifolds being walked.
  std::vector<Event> events;
  std::set<PairKey> now;
  int count = m.dispatcher.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    btPersistentManifold* manifold = m.dispatcher.getManifoldByIndexInternal(i);
    std::vector<ContactPoint> points;
    Collider* a = nullptr;
    Collider* b = nullptr;
    for (int p = 0; p < manifold->getNumContacts(); ++p) {
      const btManifoldPoint& pt = manifold->getContactPoint(p);
      if (pt.getDistance() > kTouching) continue;
      // The first touching point names both colliders, and the manifold's other points are
      // credited to the same pair. With no touching point both stay null and the manifold is
      // skipped.
      if (!a) {
        a = ColliderOf(manifold->getBody0(), pt.m_index0);
        b = ColliderOf(manifold->getBody1(), pt.m_index1);
      }
      points.push_back({FromBullet((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f),
                        FromBullet(pt.m_normalWorldOnB), float(pt.getDistance())});
    }
    if (!a || !b || a->isTrigger || b->isTrigger) continue;
    PairKey key = KeyOf(*a, *b);
    // The insert comes first, so a lasting contact stays recorded for the next step even though it
    // raises no event. A second manifold for the same pair is dropped, along with its points.
    if (!now.insert(key).second || m.contactPairs.count(key)) continue;
    Vec3 va = VelocityOf(a), vb = VelocityOf(b);
    // Each side gets the other's velocity relative to its own: if a moves at 3 along x and b
    // rests, a receives -3 and b receives 3.
    Event forA{Ref<Collider>(a), Ref<Collider>(b), {b, b->attachedRigidbody(), &b->gameObject(), vb - va, points}};
    // Bullet's normal points from the second body towards the first, so it already faces a and is
    // turned round for b.
    for (ContactPoint& p : points) p.normal = -p.normal;
    Event forB{Ref<Collider>(b), Ref<Collider>(a), {a, a->attachedRigidbody(), &a->gameObject(), va - vb, points}};
    events.push_back(std::move(forA));
    events.push_back(std::move(forB));
  }
  // Stored before the callbacks run, so a Remove called from one of them clears its pairs from the
  // new set.
  m.contactPairs = std::move(now);
  for (Event& e : events) {
    // An earlier callback may have destroyed either collider, in which case the event is dropped.
    Collider* receiver = e.receiver.get();
    if (!receiver || !e.other) continue;
    ForEachComponent(*receiver, [&](Component& target) { target.OnCollisionEnter(e.collision); });
  }
}

namespace {
// Gathers each collider that touches self, once, in the order Bullet reports them; callers sort or
// filter afterwards.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self;
  std::vector<Collider*> found;
  explicit OverlapCallback(const btCollisionObject* s) : self(s) {}
  // Replaces Bullet's group and mask test. With the default test, triggers, whose mask is empty,
  // would not be found.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return static_cast<btCollisionObject*>(proxy->m_clientObject) != self;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > kTouching) return 0;
    // Bullet does not promise which side the tested object is on, so the other one is picked by
    // comparison.
    bool selfFirst = w0->getCollisionObject() == self;
    Collider* other = selfFirst ? PhysicsSystem::ColliderOf(w1->getCollisionObject(), index1)
                                : PhysicsSystem::ColliderOf(w0->getCollisionObject(), index0);
    if (other && std::find(found.begin(), found.end(), other) == found.end()) found.push_back(other);
    // The return value has no effect on a contact test; every point is still reported.
    return 0;
  }
};

// Triggers meet only what moves by physics or by a controller.
bool Moves(const Collider& c) {
  return c.attachedRigidbody() != nullptr || dynamic_cast<const CharacterController*>(&c) != nullptr;
}
}  // namespace

namespace {
// Collects the resting triggers whose bounds a moving object's bounds reach.
struct RestingTriggersNear : btBroadphaseAabbCallback {
  // One trigger can be added several times, once for each mover near it; TriggersToTest removes
  // the repeats.
  std::vector<Collider*>& found;
  explicit RestingTriggersNear(std::vector<Collider*>& f) : found(f) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object->getUserIndex() != physics::kColliderOwner) return true;
    auto* c = static_cast<Collider*>(object->getUserPointer());
    if (c->isTrigger && !Moves(*c)) found.push_back(c);
    // True tells the broadphase to go on; false could end the search early.
    return true;
  }
};
}  // namespace

// Lists what sits on the body's object but outside its compound: triggers, non-convex shapes and
// controllers. They must be moved by Sync, since Bullet moves just the compound.
std::vector<Collider*> PhysicsSystem::OwnObjectsOf(Rigidbody& body) const {
  std::vector<Collider*> found;
  if (body.system_ != this) return found;
  for (Collider* c : body.gameObject().GetComponents<Collider>())
    if (c->system_ == this && c->object_ && c->attachedRigidbody() == &body) found.push_back(c);
  return found;
}

std::vector<Collider*> PhysicsSystem::TriggersToTest() {
  // A resting trigger (no body, no controller) meets only what moves, so it needs testing only
  // while something moving is near: each moving object asks the broadphase for the resting
  // triggers its bounds reach. Moving triggers are tested every step. A thousand items lying
  // untouched cost nothing here; what is tested, and in which order, is as if every trigger were.
  Impl& m = *impl_;
  std::vector<Collider*> tested;
  RestingTriggersNear near(tested);
  auto reach = [&](const btCollisionObject& object) {
    btVector3 low, high;
    // Bounds are worked out from the pose after the step. Those stored in the broadphase date from
    // before the bodies were moved.
    object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
    btVector3 slack(kTriggerSlack, kTriggerSlack, kTriggerSlack);
    m.broadphase.aabbTest(low - slack, high + slack, near);
  };
  auto moving = [&](Collider& c) {
    if (c.isTrigger) tested.push_back(&c);
    reach(*c.object_);
  };
  for (Rigidbody* b : m.bodies) {
    // A body without colliders has an empty compound and so no bounds to ask with.
    if (b->body_ && !b->children_.empty()) reach(*b->body_);
    for (Collider* c : OwnObjectsOf(*b)) moving(*c);
  }
  for (Collider* c : m.controllers)
    if (c->object_) moving(*c);
  // Serials are unique, so sorting puts repeats side by side, as std::unique needs. It also makes
  // the order of callbacks independent of the broadphase tree.
  std::sort(tested.begin(), tested.end(), [](const Collider* a, const Collider* b) { return a->serial() < b->serial(); });
  tested.erase(std::unique(tested.begin(), tested.end()), tested.end());
  return tested;
}

// Compares this step's overlaps with the stored pairs: a new pair enters, one found again stays,
// one not found exits. Callbacks wait until the map is complete.
void PhysicsSystem::UpdateTriggers() {
  Impl& m = *impl_;
  for (auto& [key, pair] : m.triggerPairs) pair.seen = false;
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> enters, stays, exits;
  std::vector<Collider*> tested = TriggersToTest();
  m.triggerTests = int(tested.size());
  for (Collider* trigger : tested) {
    OverlapCallback overlap(trigger->object_.get());
    m.world.contactTest(trigger->object_.get(), overlap);
    bool triggerMoves = Moves(*trigger);
    for (Collider* other : overlap.found) {
      // Skips colliders on the trigger's own object, and pairs where neither side moves, such as a
      // trigger resting inside a wall.
      if (&other->gameObject() == &trigger->gameObject() || (!triggerMoves && !Moves(*other))) continue;
      PairKey key = KeyOf(*trigger, *other);
      // An existing pair is left untouched, and the flag tells an enter from a stay.
      auto [it, added] = m.triggerPairs.try_emplace(key);
      if (it->second.seen) continue;  // two triggers find each other twice
      it->second.seen = true;
      if (added) {
        it->second.a = Ref<Collider>(trigger);
        it->second.b = Ref<Collider>(other);
        enters.emplace_back(trigger, other);
      } else {
        stays.emplace_back(it->second.a, it->second.b);
      }
    }
  }
  for (auto it = m.triggerPairs.begin(); it != m.triggerPairs.end();) {
    if (it->second.seen) {
      ++it;
      continue;
    }
    exits.emplace_back(it->second.a, it->second.b);
    // Erased before any exit is raised, so a callback that removes one of the colliders does not
    // raise the same exit again.
    it = m.triggerPairs.erase(it);
  }
  // An enter or stay queued for a pair that a callback has since ended (it disabled one side,
  // which raised the exit at once) is not delivered: the trigger must not think it is inside.
  auto raise = [&m](auto& list, void (Component::*callback)(Collider&), bool ended) {
    for (auto& [first, second] : list) {
      // Read from the refs for each pair, as a callback for an earlier pair may have destroyed
      // either collider. They are read once more before the second side is told.
      Collider* a = first.get();
      Collider* b = second.get();
      if (!a || !b) continue;
      if (!ended && !m.triggerPairs.count(KeyOf(*a, *b))) continue;
      ForEachComponent(*a, [&](Component& target) { (target.*callback)(*b); });
      if ((b = second.get()) && (a = first.get()))
        ForEachComponent(*b, [&](Component& target) { (target.*callback)(*a); });
    }
  };
  // Exits go first, so an object that passes from one trigger to another leaves the old one before
  // it enters the new. They skip the map check because their pairs are already erased.
  raise(exits, &Component::OnTriggerExit, true);
  raise(enters, &Component::OnTriggerEnter, false);
  raise(stays, &Component::OnTriggerStay, false);
}

// --- 3. queries ---------------------------------------------------------------------------------

namespace {
// Collects ray hits either as the single closest collider or as one hit per collider. The
// fractions run parallel to the hits, and the callers turn them into distances.
struct RayCallback : btCollisionWorld::RayResultCallback {
  btVector3 from, to;
  uint32_t mask;
  QueryTriggers triggers;
  bool closestOnly;
  const GameObject* skipRoot = nullptr;  // the hierarchy whose colliders the ray passes through
  std::vector<RaycastHit> hits;  // one per collider (all) or the closest
  std::vector<float> fractions;

  RayCallback(btVector3 f, btVector3 t, uint32_t m, QueryTriggers q, bool closest)
      : from(f), to(t), mask(m), triggers(q), closestOnly(closest) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object->getUserIndex() == physics::kColliderOwner) {
      auto* c = static_cast<Collider*>(object->getUserPointer());
      return Passes(c, mask, triggers) && (!skipRoot || &c->gameObject().root() != skipRoot);
    }
    // A body is let through here whatever its colliders' layers, since they can differ;
    // addSingleResult judges the child that was actually hit.
    return object->getUserIndex() == physics::kBodyOwner;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound Bullet puts the child's index in the triangle field. For a mesh it is a real
    // triangle, which ColliderOf ignores because the object belongs to one collider.
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = PhysicsSystem::ColliderOf(r.m_collisionObject, child);
    // Returning the unchanged fraction rejects the hit without shortening the ray, so what lies
    // behind it can still be found.
    if (!Passes(c, mask, triggers)) return m_closestHitFraction;
    if (skipRoot && &c->gameObject().root() == skipRoot) return m_closestHitFraction;  // a body's collider
    float fraction = float(r.m_hitFraction);
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A zero normal is left as it is, since normalising it would give NaN.
    if (normal.length2() > 0) normal.normalize();
    RaycastHit hit{FromBullet(from.lerp(to, fraction)), FromBullet(normal), 0, c};
    auto it = std::find_if(hits.begin(), hits.end(), [&](const RaycastHit& h) { return h.collider == c; });
    if (closestOnly) {
      // Bullet offers only hits nearer than m_closestHitFraction: leave a sliver so an equal
      // distance still arrives and the earlier-made collider wins the tie.
      bool better = hits.empty() || fraction < fractions[0] - kTieFraction ||
                    (fraction <= fractions[0] + kTieFraction && c->serial() < hits[0].collider->serial());
      // Two hits at fractions 0.5 and 0.5000005 are within the window, so the lower serial wins
      // whichever arrives first.
      if (better) {
        hits.assign(1, hit);
        fractions.assign(1, fraction);
        m_collisionObject = r.m_collisionObject;
        m_closestHitFraction = std::min(fraction + kTieFraction, 1.f);
      }
      return m_closestHitFraction;
    }
    if (it == hits.end()) {
      // The closest fraction is not lowered in this mode, so Bullet keeps reporting hits along the
      // full ray. A collider hit several times, as a mesh can be, keeps its nearest hit.
      hits.push_back(hit);
      fractions.push_back(fraction);
    } else if (fraction < fractions[size_t(it - hits.begin())]) {
      *it = hit;
      fractions[size_t(it - hits.begin())] = fraction;
    }
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;
  }
};

// A usable ray: a unit direction and a length in (0, 10 km]; false for anything else.
bool PrepareRay(Vec3 origin, Vec3& direction, float& maxDistance) {
  // Written as a negated test so that NaN fails too. An infinite distance passes and is cut to the
  // limit below.
  if (!math::IsFinite(origin) || !math::IsFinite(direction) || !(maxDistance > 0)) return false;
  float length = glm::length(direction);
  if (!(length > 1e-12f)) return false;
  // The unit length is what lets callers use maxDistance as the ray's length in metres; (0, 0, 5)
  // becomes (0, 0, 1).
  direction /= length;
  maxDistance = std::min(maxDistance, kMaxRayLength);
  return true;
}
}  // namespace

bool PhysicsSystem::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask,
                            QueryTriggers triggers) const {
  return RaycastPast(nullptr, origin, direction, maxDistance, hit, layerMask, triggers);
}

// Finds the closest hit while passing through every collider in the hierarchy that passed belongs
// to, up to its root. With null nothing is passed through.
bool PhysicsSystem::RaycastPast(GameObject* passed, Vec3 origin, Vec3 direction, float maxDistance,
                                RaycastHit& hit, uint32_t layerMask, QueryTriggers triggers) const {
  // Cleared before the first return, so a miss or an unusable ray does not leave an old hit
  // behind.
  hit = RaycastHit{};
  if (!PrepareRay(origin, direction, maxDistance)) return false;
  btVector3 from = ToBullet(origin), to = ToBullet(origin + direction * maxDistance);
  RayCallback callback(from, to, layerMask, triggers, true);
  callback.skipRoot = passed ? &passed->root() : nullptr;
  impl_->world.rayTest(from, to, callback);
  if (callback.hits.empty()) return false;
  hit = callback.hits.front();
  // maxDistance is the length after PrepareRay has limited it, the same one the ray was cast with:
  // fraction 0.25 of 40 m is 10 m.
  hit.distance = callback.fractions.front() * maxDistance;
  return true;
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                                  QueryTriggers triggers) const {
  if (!PrepareRay(origin, direction, maxDistance)) return {};
  btVector3 from = ToBullet(origin), to = ToBullet(origin + direction * maxDistance);
  RayCallback callback(from, to, layerMask, triggers, false);
  impl_->world.rayTest(from, to, callback);
  // Must come before the sort, which would break the match between hits and fractions.
  for (size_t i = 0; i < callback.hits.size(); ++i) callback.hits[i].distance = callback.fractions[i] * maxDistance;
  std::vector<RaycastHit> hits = std::move(callback.hits);
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    // Equal distances fall back to the serial, so the order does not depend on how Bullet walked
    // the scene.
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->serial() < b.collider->serial();
  });
  return hits;
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                                    QueryTriggers triggers) const {
  // A radius of zero is allowed and acts as a tiny sphere; a negative, infinite or NaN radius
  // finds nothing.
  if (!math::IsFinite(center) || !(radius >= 0) || !std::isfinite(radius)) return {};
  btSphereShape sphere(std::max(radius, 1e-4f));
  // The probe lives on the stack and is not added to the world; contactTest needs just its shape
  // and pose.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(center)));
  OverlapCallback overlap(&probe);
  impl_->world.contactTest(&probe, overlap);
  std::vector<Collider*> found;
  // The contact test ignores layers and the trigger setting, so both are applied to its results
  // here.
  for (Collider* c : overlap.found)
    if (Passes(c, layerMask, triggers)) found.push_back(c);
  std::sort(found.begin(), found.end(), [](const Collider* a, const Collider* b) { return a->serial() < b->serial(); });
  return found;
}

bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask,
             QueryTriggers triggers) {
  World* world = World::current();
  PhysicsSystem* physics = world ? world->GetSystem<PhysicsSystem>() : nullptr;
  if (!physics) {
    // Matches the member function, which also clears the hit when it finds nothing.
    hit = RaycastHit{};
    return false;
  }
  return physics->Raycast(origin, direction, maxDistance, hit, layerMask, triggers);
}

std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                   QueryTriggers triggers) {
  // With no current world, or one without physics, the result is empty, the same as a ray that
  // meets nothing.
  World* world = World::current();
  PhysicsSystem* physics = world ? world->GetSystem<PhysicsSystem>() : nullptr;
  return physics ? physics->RaycastAll(origin, direction, maxDistance, layerMask, triggers) : std::vector<RaycastHit>{};
}

std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask, QueryTriggers triggers) {
  World* world = World::current();
  PhysicsSystem* physics = world ? world->GetSystem<PhysicsSystem>() : nullptr;
  return physics ? physics->OverlapSphere(center, radius, layerMask, triggers) : std::vector<Collider*>{};
}

}  // namespace engine
