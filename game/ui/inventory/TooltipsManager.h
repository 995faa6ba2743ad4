#pragma once
// TooltipsManager: one per scene; at start it collects every tooltip panel of the scene, hidden
// ones included. The shared details and actions tooltips are the first of their kind there.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "game/ui/inventory/TooltipInstance.h"

namespace game {

class TooltipsManager : public engine::Component {
 public:
  std::vector<engine::Ref<TooltipInstance>> AllToolTips;

  // The first tooltip of kind T of the current device: from the scene's manager's list, else
  // (before it started, or without one) among all objects. nullptr when there is none.
  template <class T>
  static T* First() {
    engine::World* world = engine::World::current();
    if (!world) return nullptr;
    if (auto* manager = world->FindObjectOfType<TooltipsManager>(); manager && manager->started_) {
      for (const auto& tip : manager->AllToolTips)
        if (auto* t = dynamic_cast<T*>(tip.get())) return t;
      return nullptr;
    }
    for (engine::GameObject* o : world->AllObjects())
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

  void OnStart() override;
  static void Describe(engine::ClassBuilder<TooltipsManager>&) {}

 private:
  bool started_ = false;
};

}  // namespace game
