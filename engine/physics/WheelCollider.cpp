// WheelCollider's component side and the Vehicles that drive it (the units are converted here).
#include "engine/physics/WheelCollider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Vehicles.h"

namespace engine {

using physics::FromBullet;
using physics::ToBullet;

WheelCollider::WheelCollider() = default;

// system_ is null once the wheel was disabled or the Vehicles went first, so the removal runs only
// while the wheel is still registered.
WheelCollider::~WheelCollider() {
  if (system_) system_->Remove(*this);
}

void WheelCollider::OnEnable() {
  system_ = &PhysicsSystem::Of(world());
  system_->Add(*this);
}

// No later step visits a removed wheel, so its contact and rpm are reset here or they would keep
// their last values.
void WheelCollider::OnDisable() {
  if (system_) system_->Remove(*this);
  system_ = nullptr;
  grounded_ = false;
  rpm_ = 0;
  hit_ = {};
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  hit = grounded_ ? hit_ : WheelHit{};
  return grounded_;
}

// AfterStep supplies the pose once the wheel has been through a step on a car. Until then, and
// again after each Rebuild, the wheel is placed at its attachment point with its object's
// rotation, without suspension, steering or rolling.
void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
  if (hasPose_) {
    position = posePosition_;
    rotation = poseRotation_;
    return;
  }
  position = transform().TransformPoint(center);
  rotation = transform().rotation();
}

void WheelCollider::Describe(ClassBuilder<WheelCollider>& c) {
  c.Field("center", &WheelCollider::center);
  c.Field("radius", &WheelCollider::radius);
  c.Field("suspensionDistance", &WheelCollider::suspensionDistance);
  c.Field("spring", &WheelCollider::spring);
  c.Field("damper", &WheelCollider::damper);
  c.Field("friction", &WheelCollider::friction);
  c.Field("motorTorque", &WheelCollider::motorTorque);
  c.Field("brakeTorque", &WheelCollider::brakeTorque);
  c.Field("steerAngle", &WheelCollider::steerAngle);
}

VANTOR_COMPONENT(WheelCollider, engine::Component);

// --- Vehicles ------------------------------------------------------------------------------------

namespace {

// The wheels' ground rays: solid colliders only, never the car itself; remembers what each met.
class GroundRays : public btVehicleRaycaster {
 public:
  GroundRays(btDiscreteDynamicsWorld& world, const btCollisionObject* chassis) : world_(world), chassis_(chassis) {}
  std::vector<Collider*> met;  // one per ray, in the order the wheels cast them this step

  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Closest : btCollisionWorld::ClosestRayResultCallback {
      const btCollisionObject* chassis;
      Collider* collider = nullptr;
      Closest(const btVector3& f, const btVector3& t, const btCollisionObject* c) : ClosestRayResultCallback(f, t), chassis(c) {}
      // This replaces Bullet's own group and mask test, so the chassis is the one object ruled out
      // here. The rays start at the car and could otherwise hit its own body.
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        return static_cast<const btCollisionObject*>(proxy->m_clientObject) != chassis;
      }
      btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound shape Bullet puts the child's index in m_triangleIndex, which lets
        // ColliderOf tell apart several colliders on one body.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = PhysicsSystem::ColliderOf(r.m_collisionObject, child);
        // Returning the current fraction leaves the ray's length as it was, so the ray passes
        // through a trigger and can still find solid ground beyond it.
        if (!c || c->isTrigger) return m_closestHitFraction;
        collider = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
      }
    } callback(from, to, chassis_);
    world_.rayTest(from, to, callback);
    // A miss is recorded too, as null. AfterStep looks up a wheel's collider by the wheel's index,
    // and a skipped entry would shift all the later ones.
    met.push_back(callback.collider);
    if (!callback.hasHit() || !callback.collider) return nullptr;
    result.m_hitPointInWorld = callback.m_hitPointWorld;
    result.m_hitNormalInWorld = callback.m_hitNormalWorld.normalized();
    result.m_distFraction = callback.m_closestHitFraction;
    // btRaycastVehicle takes a non-null result as contact with the ground.
    return const_cast<btCollisionObject*>(callback.m_collisionObject);
  }

 private:
  btDiscreteDynamicsWorld& world_;
  const btCollisionObject* chassis_;
};

}  // namespace

// Members are destroyed in reverse order, so the vehicle goes before the rays it points to. The
// chassis pointer is kept next to owner so that BeforeStep can notice when the body has replaced
// its Bullet object.
struct Vehicles::Car {
  Ref<Rigidbody> owner;
  btRigidBody* chassis = nullptr;
  std::unique_ptr<GroundRays> rays;
  std::unique_ptr<btRaycastVehicle> vehicle;
  std::vector<WheelCollider*> wheels;
};

Vehicles::Vehicles(btDiscreteDynamicsWorld& world) : world_(world) {}

// The actions leave the Bullet world first. Then the wheels forget the system, so that one
// destroyed later does not call into it.
Vehicles::~Vehicles() {
  Clear();
  for (WheelCollider* w : wheels_) w->system_ = nullptr;
}

// Adding a wheel twice keeps one entry. The car itself is made in the next BeforeStep, so several
// wheels added together cost one rebuild.
void Vehicles::Add(WheelCollider& wheel) {
  if (std::find(wheels_.begin(), wheels_.end(), &wheel) == wheels_.end()) wheels_.push_back(&wheel);
  dirty_ = true;
}

void Vehicles::Remove(WheelCollider& wheel) {
  wheels_.erase(std::remove(wheels_.begin(), wheels_.end(), &wheel), wheels_.end());
  dirty_ = true;
  Clear();  // a car must not keep a wheel that is gone, even for a moment
}

// The Bullet world holds plain pointers to the vehicles, so they are taken out before they are
// freed.
void Vehicles::Clear() {
  for (auto& car : cars_) world_.removeAction(car->vehicle.get());
  cars_.clear();
}

void Vehicles::Rebuild() {
  Clear();
  dirty_ = false;
  for (WheelCollider* wheel : wheels_) {  // a wheel left without a car touches nothing
    wheel->grounded_ = false;
    wheel->rpm_ = 0;
    wheel->hit_ = {};
    wheel->hasPose_ = false;
  }
  for (WheelCollider* wheel : wheels_) {
    Rigidbody* body = wheel->gameObject().GetComponentInParent<Rigidbody>();
    if (!body || !body->bullet() || body->isKinematic()) continue;
    // Wheels that find the same body share one car, and the first of them creates it.
    auto found = std::find_if(cars_.begin(), cars_.end(), [&](const auto& car) { return car->owner.get() == body; });
    if (found == cars_.end()) {
      auto car = std::make_unique<Car>();
      car->owner = Ref<Rigidbody>(body);
      car->chassis = body->bullet();
      car->rays = std::make_unique<GroundRays>(world_, car->chassis);
      btRaycastVehicle::btVehicleTuning tuning;
      car->vehicle = std::make_unique<btRaycastVehicle>(tuning, car->chassis, car->rays.get());
      // Axis 0 is right, 1 is up and 2 is forward.
      car->vehicle->setCoordinateSystem(0, 1, 2);
      world_.addAction(car->vehicle.get());
      cars_.push_back(std::move(car));
      found = std::prev(cars_.end());
    }
    Car& car = **found;
    btTransform chassisPose = car.chassis->getWorldTransform();
    // Bullet wants the attachment point in the chassis' own space, so the world point goes through
    // the inverse of the chassis pose.
    btVector3 connection = chassisPose.inverse() * ToBullet(wheel->transform().TransformPoint(wheel->center));
    float travel = std::max(wheel->suspensionDistance, 0.f);
    // The lower limit on the inverse mass avoids dividing by zero and caps the mass used here at a
    // million kg. With 1000 kg, a spring of 35000 N/m becomes a stiffness of 35.
    float mass = 1 / std::max(float(car.chassis->getInvMass()), 1e-6f);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = std::max(wheel->spring, 0.f) / mass;
    tuning.m_suspensionCompression = std::max(wheel->damper, 0.f) / mass;
    tuning.m_suspensionDamping = std::max(wheel->damper, 0.f) / mass;
    // This is half the travel in centimetres, allowed either way from a rest length of the other
    // half. A distance of 0.3 m gives 15 cm around 0.15 m, so the spring's length runs from 0 to
    // 0.3 m.
    tuning.m_maxSuspensionTravelCm = travel * 50;
    tuning.m_frictionSlip = std::max(wheel->friction, 0.f);
    tuning.m_maxSuspensionForce = 1e7f;
    // With the ray along -Y and the axle along -X, up cross axle gives +Z as forward. AfterStep
    // negates the axle again to get the right-hand side.
    btWheelInfo& info = car.vehicle->addWheel(connection, btVector3(0, -1, 0), btVector3(-1, 0, 0), travel * 0.5f,
                                              std::max(wheel->radius, 0.01f), tuning, false);
    info.m_rollInfluence = 0.1f;  // keeps a fast turn from rolling the car over
    car.wheels.push_back(wheel);
  }
}

void Vehicles::BeforeStep(float step) {
  bool stale = dirty_;
  // This also catches a body that was destroyed or rebuilt without a MarkDirty call. It has to
  // come before the loop below, which would otherwise drive a vehicle on a released chassis.
  for (const auto& car : cars_)
    if (!car->owner || car->owner->bullet() != car->chassis) stale = true;
  if (stale) Rebuild();
  for (auto& car : cars_) {
    // Bullet casts the wheels' rays in index order, so an empty list makes entry i belong to wheel
    // i.
    car->rays->met.clear();
    for (size_t i = 0; i < car->wheels.size(); ++i) {
      WheelCollider& w = *car->wheels[i];
      float radius = std::max(w.radius, 0.01f);
      int index = int(i);
      car->vehicle->applyEngineForce(w.motorTorque / radius, index);
      // Bullet's brake is the most rolling-friction impulse a step may apply.
      car->vehicle->setBrake(std::max(w.brakeTorque, 0.f) / radius * step, index);
      car->vehicle->setSteeringValue(w.steerAngle * math::kDeg2Rad, index);
    }
  }
}

void Vehicles::AfterStep(float step) {
  for (auto& car : cars_) {
    for (size_t i = 0; i < car->wheels.size(); ++i) {
      WheelCollider& w = *car->wheels[i];
      const btWheelInfo& info = car->vehicle->getWheelInfo(int(i));
      w.grounded_ = info.m_raycastInfo.m_isInContact;
      // The wheel's turn this step, before Bullet's damping of it (0.99 per step).
      w.rpm_ = step > 0 ? float(info.m_deltaRotation) / 0.99f / step * 60 / (2 * math::kPi) : 0;
      WheelHit hit;
      if (w.grounded_) {
        hit.point = FromBullet(info.m_raycastInfo.m_contactPointWS);
        hit.normal = FromBullet(info.m_raycastInfo.m_contactNormalWS);
        hit.force = float(info.m_wheelsSuspensionForce);
        hit.forwardSlip = 1 - std::clamp(float(info.m_skidInfo), 0.f, 1.f);
        btVector3 relative = info.m_raycastInfo.m_contactPointWS - car->chassis->getCenterOfMassPosition();
        // The velocity at the contact point includes the body's spin, so a car turning on the spot
        // shows sideways slip as well.
        btVector3 velocity = car->chassis->getVelocityInLocalPoint(relative);
        btVector3 right = -info.m_raycastInfo.m_wheelAxleWS;
        hit.sidewaysSlip = float(velocity.dot(right));
        hit.collider = i < car->rays->met.size() ? car->rays->met[i] : nullptr;
      }
      // A wheel in the air gets the empty hit, which wipes the contact of the step before.
      w.hit_ = hit;
      const btTransform& pose = info.m_worldTransform;
      w.posePosition_ = FromBullet(pose.getOrigin());
      w.poseRotation_ = FromBullet(pose.getRotation());
      w.hasPose_ = true;
    }
  }
}

}  // namespace engine
