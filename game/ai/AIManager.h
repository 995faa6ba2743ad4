#pragma once
// AIManager: a level's registry of the objects that carry each registered tag, refreshed at most
// every LoopInterval seconds. A refresh that finds none of a tag keeps that tag's last list. The
// brains do their own search; this is for whoever wants the lists without one.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/ai/AITarget.h"

namespace game {

class AIManager : public engine::Component {
 public:
  std::vector<AITarget> TargetObject;
  float LoopInterval = 0.1f;  // seconds between refreshes

  // Registers each tag not registered yet (logs "Add new target" for each), with no targets.
  void Searching(const std::vector<std::string>& tags);
  // An entry with exactly this tag exists (case counts).
  bool checking(const std::string& tag) const;
  // The first entry's targets for the tag, or nullptr.
  const std::vector<engine::Ref<engine::GameObject>>* GetTargets(const std::string& tag) const;
  // Refreshes every entry's list.
  void Loop();

  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<AIManager>& c);

 private:
  double stamp_ = 0;
};

}  // namespace game
