/*
 * Keeps an object with a NavMeshAgent near its owner and passes destinations to that agent.
 * OnUpdate ties the object's life and position to the owner, while SetTarget asks for a new path
 * only when the point has moved enough or the old path is gone.
 */
#include "game/ai/NavAgent.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/MeshRenderer.h"

namespace game {

void NavAgent::OnStart() {
  navMeshAgent = gameObject().GetComponent<engine::NavMeshAgent>();
  if (engine::NavMeshAgent* agent = navMeshAgent.get()) agent->avoidancePriority = engine::Random::Range(0, 100);
  if (auto* look = gameObject().GetComponent<engine::MeshRenderer>()) look->SetEnabled(false);
}

void NavAgent::OnUpdate() {
  engine::GameObject* owner = Owner.get();
  // An owner scaled to exactly 1e-6 on each axis counts as gone, like a destroyed one.
  if (!owner || owner->destroying() || owner->transform().localScale() == engine::Vec3(1e-6f)) {
    engine::Destroy(&gameObject());
    return;
  }
  const engine::Vec3 at = owner->transform().position();
  if (glm::length(at - transform().position()) >= DistanceLimit) transform().SetPosition(at);
}

void NavAgent::SetTarget(engine::Vec3 position) {
  engine::NavMeshAgent* agent = navMeshAgent.get();
  if (!agent) return;
  const bool renewed = agent->hasPath() || agent->pathPending();
  // target_ is the last point sent, not the last one asked for, so small steps add up until they
  // reach kRetargetDistance.
  if (hasTarget_ && renewed && glm::length(position - target_) < kRetargetDistance) return;
  // A refused destination leaves hasTarget_ false, so the next call tries again however near its
  // point is.
  hasTarget_ = agent->SetDestination(position);
  target_ = position;
}

void NavAgent::Describe(engine::ClassBuilder<NavAgent>& c) {
  c.Field("Owner", &NavAgent::Owner);
  c.Field("DistanceLimit", &NavAgent::DistanceLimit);
  c.Field("navMeshAgent", &NavAgent::navMeshAgent);
}

VANTOR_COMPONENT(NavAgent, engine::Component);

}  // namespace game
