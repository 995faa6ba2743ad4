#pragma once
// AICharacterControllerNav: the brain of AICharacterController that goes round walls. It makes
// its own NavAgent from NavObject (an invisible walker on the navmesh) and walks at it while the
// agent has a whole path; with only a partial path to a target, or with no agent, it walks
// straight at the target as the plain brain does.
//
// The agent is made where the brain decides (the server), the first frame it decides: a client's
// copy has no use for one. Until the level's navmesh is ready the character waits where it stands.
// A parked brain's walker leaves the crowd (its NavMeshAgent and NavAgent are switched off), and so
// does a switched-off one's (its zone put it to sleep, its object went inactive): a sleeping zombie
// costs the crowd's avoidance nothing. Switched on again, the walker rejoins on the character.
#include "engine/content/Assets.h"
#include "game/ai/AICharacterController.h"

namespace game {

class NavAgent;

class AICharacterControllerNav : public AICharacterController {
 public:
  engine::Prefab NavObject;  // the NavAgent template; without one it walks as the plain brain

  // Its agent, or nullptr.
  NavAgent* navAgent() const { return agent_.get(); }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  static void Describe(engine::ClassBuilder<AICharacterControllerNav>& c);

 protected:
  void MoveStep() override;
  std::vector<engine::Component*> WalkerParts() const override;
  void StandStill() override;

 private:
  void MakeAgent();
  engine::Ref<NavAgent> agent_;
  bool agentMade_ = false;
  std::vector<engine::Ref<engine::Component>> sleptParts_;  // what switching the brain off switched off
};

}  // namespace game
