#pragma once
// The raycast vehicles behind the WheelColliders of one physics world: one per car body, rebuilt
// when its wheels or its body change. The PhysicsSystem drives it around each step.
#include <memory>
#include <vector>

#include "engine/core/Ref.h"

class btDiscreteDynamicsWorld;

namespace engine {

class Rigidbody;
class WheelCollider;

class Vehicles {
 public:
  explicit Vehicles(btDiscreteDynamicsWorld& world);
  ~Vehicles();

  void Add(WheelCollider& wheel);
  void Remove(WheelCollider& wheel);
  // A body was built or released: the cars are made again before the next step.
  void MarkDirty() { dirty_ = true; }

  void BeforeStep(float step);  // rebuild when needed, hand the wheels' controls to Bullet
  void AfterStep(float step);   // read back ground contact, slip and rpm

 private:
  struct Car;
  void Rebuild();
  void Clear();

  btDiscreteDynamicsWorld& world_;
  std::vector<WheelCollider*> wheels_;
  std::vector<std::unique_ptr<Car>> cars_;
  bool dirty_ = false;
};

}  // namespace engine
