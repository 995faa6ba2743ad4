/*
 * Keeps, for each registered tag, the list of objects last found with it. Searching adds the
 * entries, OnUpdate calls Loop once the interval has passed, and GetTargets hands out the lists.
 * Tags must be registered after OnStart, which empties the registry.
 */
#include "game/ai/AIManager.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace game {

void AIManager::OnStart() {
  TargetObject.clear();
  stamp_ = engine::Time::timeAsDouble();
}

void AIManager::OnUpdate() {
  const double now = engine::Time::timeAsDouble();
  if (now < stamp_ + LoopInterval) return;
  Loop();
  // Counting restarts from this frame, so a long frame costs one refresh and not several to catch
  // up.
  stamp_ = now;
}

void AIManager::Searching(const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) {
    if (checking(tag)) continue;
    world().log().Write("Add new target");
    TargetObject.push_back(AITarget{tag, {}});
  }
}

bool AIManager::checking(const std::string& tag) const {
  for (const AITarget& t : TargetObject)
    if (t.Tag == tag) return true;
  return false;
}

// The pointer leads into TargetObject: registering another tag can move the entries and leave it
// dangling, so ask again rather than keep it.
const std::vector<engine::Ref<engine::GameObject>>* AIManager::GetTargets(const std::string& tag) const {
  for (const AITarget& t : TargetObject)
    if (t.Tag == tag) return &t.Targets;
  return nullptr;
}

void AIManager::Loop() {
  for (AITarget& t : TargetObject) {
    std::vector<engine::GameObject*> found = engine::FindGameObjectsWithTag(t.Tag);
    if (found.empty()) continue;
    t.Targets.clear();
    for (engine::GameObject* o : found) t.Targets.emplace_back(o);
  }
}

void AIManager::Describe(engine::ClassBuilder<AIManager>& c) { c.Field("LoopInterval", &AIManager::LoopInterval); }

VANTOR_COMPONENT(AIManager, engine::Component);

}  // namespace game
