/*
 * The base class decides PositionTarget and MoveStep acts on it: the agent is given the target and
 * finds the way, and the character is sent to wherever the agent stands. Parts are switched off by
 * two routes: a park takes them from WalkerParts through the base class, while OnDisable notes in
 * sleptParts_ what it switched off, for OnEnable to restore. The agent is an object of its own, so
 * OnDestroy has to remove it.
 */
#include "game/ai/AICharacterControllerNav.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavSystem.h"
#include "game/ai/NavAgent.h"
#include "game/characters/CharacterSystem.h"

namespace game {

void AICharacterControllerNav::MakeAgent() {
  // Set before anything can fail, so a missing template or a failed spawn is not tried again every
  // frame.
  agentMade_ = true;
  if (!NavObject) return;
  engine::GameObject* o = engine::Instantiate(NavObject, transform().position(), transform().rotation());
  if (!o) return;
  agent_ = o->GetComponent<NavAgent>();
  if (NavAgent* agent = agent_.get()) agent->Owner = engine::Ref<engine::GameObject>(&gameObject());
}

void AICharacterControllerNav::MoveStep() {
  if (!agentMade_) MakeAgent();
  CharacterSystem& c = *character.get();
  NavAgent* agent = agent_.get();
  engine::NavMeshAgent* walker = agent ? agent->navMeshAgent.get() : nullptr;
  if (!walker) {
    AICharacterController::MoveStep();
    return;
  }
  // Spawned before the level's navmesh is built: wait for it rather than walk into walls.
  if (!engine::NavSystem::Of(world()).ready()) {
    c.MoveToPosition(transform().position());
    return;
  }
  engine::Vec3 destination = PositionTarget;
  agent->SetTarget(PositionTarget);
  walker->speed = c.MoveSpeedMax;
  const bool wholePath = walker->pathStatus() != engine::NavMeshPathStatus::PathPartial && walker->hasPath();
  // With the target at x 10 and the agent at x 3, a whole path sends the character to 3. A partial
  // path sends it to 10 in a chase, but still to 3 on patrol, where ObjectTarget is empty.
  if (wholePath || !ObjectTarget) destination = agent->transform().position();
  c.MoveToPosition(destination);
}

// The first entry is null when the agent has no NavMeshAgent, so test each pointer before use.
std::vector<engine::Component*> AICharacterControllerNav::WalkerParts() const {
  NavAgent* agent = agent_.get();
  if (!agent) return {};
  return {agent->navMeshAgent.get(), agent};
}

void AICharacterControllerNav::StandStill() {
  NavAgent* agent = agent_.get();
  if (engine::NavMeshAgent* walker = agent ? agent->navMeshAgent.get() : nullptr; walker && walker->hasPath())
    walker->ResetPath();
  AICharacterController::StandStill();
}

void AICharacterControllerNav::OnEnable() {
  AICharacterController::OnEnable();
  // The walker comes back on the character, not where it stood when the brain went off.
  if (NavAgent* agent = agent_.get(); agent && !sleptParts_.empty()) agent->transform().SetPosition(transform().position());
  for (const engine::Ref<engine::Component>& part : sleptParts_)
    if (engine::Component* p = part.get()) p->SetEnabled(true);
  sleptParts_.clear();
}

void AICharacterControllerNav::OnDisable() {
  AICharacterController::OnDisable();  // a parked brain's parts come back first: these go off from there
  for (engine::Component* part : WalkerParts())
    if (part && part->enabled()) {
      // Only parts still on are noted, so one that was already off stays off when OnEnable runs.
      part->SetEnabled(false);
      sleptParts_.emplace_back(part);
    }
}

void AICharacterControllerNav::OnDestroy() {
  if (NavAgent* agent = agent_.get()) engine::Destroy(&agent->gameObject());
}

void AICharacterControllerNav::Describe(engine::ClassBuilder<AICharacterControllerNav>& c) {
  c.Field("NavObject", &AICharacterControllerNav::NavObject);
}

VANTOR_COMPONENT(AICharacterControllerNav, AICharacterController);

}  // namespace game
