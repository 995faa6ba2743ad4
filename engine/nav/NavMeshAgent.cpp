/*
 * Moves an object as one member of a Detour crowd. A destination is remembered first and handed to
 * the crowd once the agent has a slot there, so it survives the wait for a navmesh and the
 * re-joining after a warp. Before each crowd step, moves made by game code and changed settings go
 * in; after it, arrival or failure is detected and the crowd's position is written to the
 * transform. The last written position tells a move by game code from one by the crowd. A crowd
 * index of -1 means the agent has no slot, and system_ is null while it is disabled.
 */
#include "engine/nav/NavMeshAgent.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavSystem.h"

namespace engine {

namespace {

constexpr float kArriveDistance = 0.05f;  // closer than this to the path's end counts as there

// The three states between asking for a path and having it found or failed.
bool Pending(unsigned char state) {
  return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

Vec3 ToVec(const float* v) { return {v[0], v[1], v[2]}; }

// The navmesh point nearest `p` within a box a few metres across; false when there is none.
bool Nearest(const NavSystem& system, Vec3 p, float radius, float height, dtPolyRef& ref, float out[3]) {
  const dtCrowd* crowd = system.crowd();
  if (!system.query() || !crowd) return false;
  const float center[3] = {p.x, p.y, p.z};
  // Half extents: a radius of 0.5 and a height of 2 search 3 m to each side and 4 m up and down.
  const float extents[3] = {2.f + radius * 2, std::max(4.f, height * 2), 2.f + radius * 2};
  ref = 0;
  if (dtStatusFailed(system.query()->findNearestPoly(center, extents, crowd->getFilter(0), &ref, out))) return false;
  // The query also succeeds when the box holds no polygon, and then leaves the reference 0.
  return ref != 0;
}

}  // namespace

// PushParameters clamps again, because game code can change the public field later.
void NavMeshAgent::OnCreate() { avoidancePriority = std::clamp(avoidancePriority, 0, 99); }

void NavMeshAgent::OnEnable() {
  system_ = &NavSystem::Of(world());
  system_->Register(*this);
}

void NavMeshAgent::OnDisable() {
  // system_ is cleared only afterwards, since LeaveCrowd cannot take the agent out of the crowd
  // without it.
  if (system_) system_->Unregister(*this);
  system_ = nullptr;
}

const dtCrowdAgent* NavMeshAgent::crowdAgent() const {
  if (!system_ || crowdIndex_ < 0 || !system_->crowd()) return nullptr;
  return system_->crowd()->getAgent(crowdIndex_);
}

void NavMeshAgent::JoinCrowd() {
  if (crowdIndex_ >= 0 || !system_ || !system_->crowd()) return;
  dtPolyRef ref = 0;
  float at[3];
  const Vec3 p = transform().position();
  if (!Nearest(*system_, p, radius, height, ref, at)) return;  // off the navmesh: waits
  dtCrowdAgentParams params{};
  params.radius = radius;  // the rest follows in BeforeCrowdStep
  params.height = height;
  params.collisionQueryRange = 1;
  params.pathOptimizationRange = 1;
  params.userData = this;
  crowdIndex_ = system_->crowd()->addAgent(at, &params);
  // A full crowd answers -1; the next BeforeCrowdStep tries again.
  if (crowdIndex_ < 0) return;
  std::memset(appliedParams_, 0, sizeof appliedParams_);
  appliedParams_[0] = -1;  // forces the first push
  PushParameters();
  // Recording the snapped point keeps BeforeCrowdStep from taking the snap for a move by game
  // code.
  lastWritten_ = ToVec(at);
  wroteTransform_ = true;
  transform().SetPosition(lastWritten_);
  // Takes up a destination given before joining, or one kept across a warp.
  if (hasDestination_) RequestTarget();
}

void NavMeshAgent::LeaveCrowd() {
  if (crowdIndex_ >= 0 && system_ && system_->crowd()) system_->crowd()->removeAgent(crowdIndex_);
  crowdIndex_ = -1;
}

// Needs a slot in the crowd; both callers make sure of it first.
bool NavMeshAgent::RequestTarget() {
  dtPolyRef ref = 0;
  float at[3];
  if (!Nearest(*system_, destination_, radius, height, ref, at)) {
    invalid_ = true;
    hasDestination_ = false;
    // Without this the agent would go on walking to its earlier target.
    system_->crowd()->resetMoveTarget(crowdIndex_);
    return false;
  }
  invalid_ = false;
  return system_->crowd()->requestMoveTarget(crowdIndex_, ref, at);
}

bool NavMeshAgent::SetDestination(Vec3 target) {
  if (!system_ || !math::IsFinite(target)) return false;
  destination_ = target;
  hasDestination_ = true;
  arrived_ = false;
  invalid_ = false;
  if (crowdIndex_ < 0) {
    if (system_->ready()) {  // ready, but the agent stands off the navmesh
      invalid_ = true;
      hasDestination_ = false;
      return false;
    }
    return true;  // waits for the navmesh
  }
  return RequestTarget();
}

void NavMeshAgent::ResetPath() {
  hasDestination_ = false;
  arrived_ = false;
  invalid_ = false;
  if (crowdIndex_ >= 0) system_->crowd()->resetMoveTarget(crowdIndex_);
}

bool NavMeshAgent::Warp(Vec3 position) {
  if (!math::IsFinite(position)) return false;
  if (!system_ || !system_->ready()) {
    transform().SetPosition(position);
    return true;
  }
  dtPolyRef ref = 0;
  float at[3];
  if (!Nearest(*system_, position, radius, height, ref, at)) return false;
  // The search came first, so a refused warp leaves the agent in its place. The transform is set
  // before joining because JoinCrowd starts from it.
  LeaveCrowd();
  transform().SetPosition(ToVec(at));
  JoinCrowd();
  return crowdIndex_ >= 0;
}

// Call only while in the crowd. Zeroing the velocities halts the agent at once, where dropping the
// target alone would let it coast while it brakes.
void NavMeshAgent::Stop() {
  dtCrowdAgent* agent = system_->crowd()->getEditableAgent(crowdIndex_);
  system_->crowd()->resetMoveTarget(crowdIndex_);
  for (int k = 0; k < 3; ++k) agent->vel[k] = agent->dvel[k] = agent->nvel[k] = 0;
}

void NavMeshAgent::BeforeCrowdStep() {
  if (crowdIndex_ < 0) {
    JoinCrowd();  // an agent that stood off the navmesh may have been moved onto it
    if (crowdIndex_ < 0) return;
  }
  // More than a millimetre from the last written point means game code moved the object. If no
  // navmesh is near the new place, the agent keeps its slot and AfterCrowdStep puts the object
  // back.
  if (wroteTransform_ && math::Magnitude(transform().position() - lastWritten_) > 1e-3f) {
    Warp(transform().position());
    if (crowdIndex_ < 0) return;
  }
  PushParameters();
}

void NavMeshAgent::PushParameters() {
  const float priority = float(std::clamp(avoidancePriority, 0, 99));
  // Priority 0 gives a separation weight of 0.5, 50 about 1.76 and 99 gives 3. The spare slots are
  // filled because memcmp compares all eight.
  const float wanted[8] = {radius, height, acceleration, isStopped ? 0.f : speed, 0.5f + 2.5f * priority / 99.f,
                           0, 0, 0};
  if (std::memcmp(wanted, appliedParams_, sizeof wanted) == 0) return;
  std::memcpy(appliedParams_, wanted, sizeof wanted);
  dtCrowdAgentParams params{};
  params.radius = std::max(0.f, radius);
  params.height = std::max(0.01f, height);
  params.maxAcceleration = std::max(0.f, acceleration);
  // A top speed of zero brakes the agent but leaves its target, so clearing isStopped resumes the
  // walk.
  params.maxSpeed = isStopped ? 0.f : std::max(0.f, speed);
  // A radius of 0.5 gives ranges of 4 m here and 12.5 m below; the minimums hold for thin agents.
  params.collisionQueryRange = std::max(2.f, params.radius * 8);
  params.pathOptimizationRange = std::max(10.f, params.radius * 25);
  params.separationWeight = wanted[4];
  params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                       DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  params.obstacleAvoidanceType = NavSystem::kAvoidanceQuality;
  params.queryFilterType = 0;
  params.userData = this;
  system_->crowd()->updateAgentParameters(crowdIndex_, &params);
}

void NavMeshAgent::AfterCrowdStep(float dt) {
  if (crowdIndex_ < 0) return;
  const dtCrowdAgent* agent = system_->crowd()->getAgent(crowdIndex_);
  if (hasDestination_ && agent->targetState == DT_CROWDAGENT_TARGET_VALID) {
    // The crowd knows only the next few corners. Beyond them remainingDistance adds a straight
    // line, which may cut through a wall, so arrival counts only once the path's end is among the
    // corners.
    const bool endInSight = agent->ncorners == 0 || (agent->cornerFlags[agent->ncorners - 1] & DT_STRAIGHTPATH_END);
    if (endInSight && remainingDistance() <= std::max(stoppingDistance, kArriveDistance)) {
      // Read before Stop and arrived_: the first clears the target state it depends on, the second
      // makes pathStatus return the stored value.
      arrivedStatus_ = pathStatus();
      arrivedAt_ = ToVec(agent->corridor.getTarget());
      Stop();
      arrived_ = true;
      hasDestination_ = false;
    }
  } else if (hasDestination_ && agent->targetState == DT_CROWDAGENT_TARGET_FAILED) {
    hasDestination_ = false;
    invalid_ = true;
  }
  lastWritten_ = ToVec(agent->npos);
  wroteTransform_ = true;
  const Vec3 flat(agent->vel[0], 0, agent->vel[2]);
  // Below 0.1 m/s the direction is too unsteady to face. At 120 degrees per second a frame of 1/60
  // s turns at most 2 degrees.
  if (angularSpeed > 0 && math::Magnitude(flat) > 0.1f) {
    const Quat facing = math::RotateTowards(transform().rotation(), math::LookRotation(flat), angularSpeed * dt);
    transform().SetPositionAndRotation(lastWritten_, facing);
  } else {
    transform().SetPosition(lastWritten_);
  }
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
  if (invalid_) return NavMeshPathStatus::PathInvalid;
  if (arrived_) return arrivedStatus_;
  const dtCrowdAgent* agent = crowdAgent();
  if (!agent || !hasDestination_) return NavMeshPathStatus::PathComplete;
  if (agent->targetState == DT_CROWDAGENT_TARGET_FAILED) return NavMeshPathStatus::PathInvalid;
  if (agent->targetState == DT_CROWDAGENT_TARGET_VALID &&
      (agent->partial || agent->corridor.getLastPoly() != agent->targetRef))
    return NavMeshPathStatus::PathPartial;
  return NavMeshPathStatus::PathComplete;
}

bool NavMeshAgent::hasPath() const {
  const dtCrowdAgent* agent = crowdAgent();
  return agent && hasDestination_ && agent->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavMeshAgent::pathPending() const {
  if (!hasDestination_) return false;
  const dtCrowdAgent* agent = crowdAgent();
  // A destination without a slot in the crowd is still waiting for the navmesh, so it counts as
  // pending.
  return !agent || Pending(agent->targetState);
}

float NavMeshAgent::remainingDistance() const {
  const dtCrowdAgent* agent = crowdAgent();
  if (arrived_) return agent ? math::Magnitude(ToVec(agent->npos) - arrivedAt_) : 0.f;
  if (!hasDestination_) return 0;
  if (!agent || agent->targetState != DT_CROWDAGENT_TARGET_VALID) return std::numeric_limits<float>::infinity();
  Vec3 from = ToVec(agent->npos);
  float total = 0;
  // Sums the legs: from (0, 0, 0) by a corner at (3, 0, 0) to an end at (3, 0, 4) is 3 + 4 = 7.
  for (int i = 0; i < agent->ncorners; ++i) {
    const Vec3 corner = ToVec(&agent->cornerVerts[i * 3]);
    total += math::Magnitude(corner - from);
    from = corner;
  }
  if (agent->ncorners == 0 || !(agent->cornerFlags[agent->ncorners - 1] & DT_STRAIGHTPATH_END))
    total += math::Magnitude(ToVec(agent->corridor.getTarget()) - from);
  return total;
}

bool NavMeshAgent::isOnNavMesh() const {
  const dtCrowdAgent* agent = crowdAgent();
  return agent && agent->state != DT_CROWDAGENT_STATE_INVALID;
}

Vec3 NavMeshAgent::nextPosition() const {
  const dtCrowdAgent* agent = crowdAgent();
  return agent ? ToVec(agent->npos) : transform().position();
}

Vec3 NavMeshAgent::velocity() const {
  const dtCrowdAgent* agent = crowdAgent();
  return agent ? ToVec(agent->vel) : Vec3(0);
}

void NavMeshAgent::Describe(ClassBuilder<NavMeshAgent>& c) {
  // Scene files use these names as keys, so renaming one orphans the authored values.
  c.Field("speed", &NavMeshAgent::speed);
  c.Field("acceleration", &NavMeshAgent::acceleration);
  c.Field("angularSpeed", &NavMeshAgent::angularSpeed);
  c.Field("stoppingDistance", &NavMeshAgent::stoppingDistance);
  c.Field("radius", &NavMeshAgent::radius);
  c.Field("height", &NavMeshAgent::height);
  c.Field("avoidancePriority", &NavMeshAgent::avoidancePriority);
  c.Field("isStopped", &NavMeshAgent::isStopped);
}

VANTOR_COMPONENT(NavMeshAgent, engine::Component);

}  // namespace engine
