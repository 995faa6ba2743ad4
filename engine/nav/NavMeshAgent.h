#pragma once
// NavMeshAgent: an object that walks the navmesh as a member of its world's Detour crowd. Its
// object's position follows the crowd agent every frame; moving the object from game code carries
// the agent there (a warp).
//
// Before the navmesh is ready the agent waits where it stands: SetDestination is remembered
// (answers true, pathPending), and the agent joins the crowd and sets off once the navmesh arrives.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

struct dtCrowdAgent;

namespace engine {

class NavSystem;

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

class NavMeshAgent : public Component {
 public:
  // Authored; changes take effect the next frame.
  float speed = 3.5f;             // metres per second at most
  float acceleration = 8.f;       // metres per second squared at most
  float angularSpeed = 120.f;     // degrees per second the object turns to face its motion; 0 never turns it
  float stoppingDistance = 0.f;   // the agent stops this far from its destination
  float radius = 0.5f;
  float height = 2.f;
  // 0 is the most important, 99 the least; values outside are clamped when the agent is created.
  // Detour's velocity avoidance is symmetric, so the priority weighs the separation push instead:
  // an agent of a lower number is shouldered aside less.
  int avoidancePriority = 50;
  bool isStopped = false;         // keeps the path but brakes to a halt

  // Asks for a path to `target` (taken to the nearest navmesh point within a few metres). False,
  // with pathStatus PathInvalid, when no navmesh point is near it or the agent is not enabled.
  // Before the navmesh is ready the destination waits and the answer is true.
  bool SetDestination(Vec3 target);
  // Drops the destination; the agent brakes.
  void ResetPath();
  // Teleports to the navmesh point nearest `position`; false (nothing moves) when there is none.
  // Before the navmesh is ready it moves the object, and the agent joins there.
  bool Warp(Vec3 position);

  Vec3 destination() const { return destination_; }
  NavMeshPathStatus pathStatus() const;
  bool hasPath() const;
  bool pathPending() const;
  // Along the path's next corners to the path's end; infinity while the path is pending or the
  // navmesh is not ready; 0 without a destination.
  float remainingDistance() const;
  bool isOnNavMesh() const;
  Vec3 nextPosition() const;
  Vec3 velocity() const;
  // The crowd's record of this agent (tools, tests); null while not in the crowd.
  const dtCrowdAgent* crowdAgent() const;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(ClassBuilder<NavMeshAgent>& c);

 private:
  friend class NavSystem;

  // Called by the NavSystem around each crowd step and when its crowd is made or dropped.
  void JoinCrowd();
  void LeaveCrowd();
  void BeforeCrowdStep();
  void PushParameters();  // hands changed authored values to the crowd
  void AfterCrowdStep(float dt);
  bool RequestTarget();
  void Stop();

  NavSystem* system_ = nullptr;  // set while registered
  int crowdIndex_ = -1;
  Vec3 destination_{0};
  bool hasDestination_ = false;  // a destination not yet reached or dropped
  bool invalid_ = false;         // the last destination had no navmesh point near it
  NavMeshPathStatus arrivedStatus_ = NavMeshPathStatus::PathComplete;
  bool arrived_ = false;
  Vec3 arrivedAt_{0};
  Vec3 lastWritten_{0};
  bool wroteTransform_ = false;
  float appliedParams_[8] = {};  // what the crowd was last given, to push only changes
};

}  // namespace engine
