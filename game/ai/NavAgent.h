#pragma once
// NavAgent: the invisible walker a navigating brain sends ahead of its character. Its object
// carries a NavMeshAgent that follows the navmesh path; the character walks at the agent, and the
// agent is put back on its owner whenever it gets DistanceLimit ahead, so it only ever shows the
// next stretch of the way round walls.
//
// It removes itself when its owner is gone, or shrunk to nothing (1e-6 on every axis).
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Component.h"

namespace engine {
class GameObject;
class NavMeshAgent;
}  // namespace engine

namespace game {

class NavAgent : public engine::Component {
 public:
  engine::Ref<engine::GameObject> Owner;          // the character it leads
  float DistanceLimit = 1;                        // put back on the owner at this distance
  engine::Ref<engine::NavMeshAgent> navMeshAgent;  // on the same object, found at start

  // A new path is asked for only when the point moved this far from the last one asked for:
  // the crowd plans a few paths a frame, and a destination renewed every frame would keep
  // every path pending.
  static constexpr float kRetargetDistance = 0.5f;

  // Sets the agent's navigation destination.
  void SetTarget(engine::Vec3 position);

  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<NavAgent>& c);

 private:
  bool hasTarget_ = false;
  engine::Vec3 target_{0};
};

}  // namespace game
