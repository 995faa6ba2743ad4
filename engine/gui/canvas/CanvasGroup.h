#pragma once
// CanvasGroup: fades and locks a whole branch of a canvas. Its alpha multiplies the colours of
// everything below it; interactable false makes the controls below ignore the pointer (their
// raycast targets still hide what is under them); blocksRaycasts false lets the pointer pass
// through the branch to whatever lies below. Groups nest (alphas multiply, flags combine with
// "and") unless ignoreParentGroups starts afresh. A disabled group has no effect.
#include "engine/core/Component.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace engine::ui {

class CanvasGroup : public Component {
 public:
  static void Describe(ClassBuilder<CanvasGroup>& c);

  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
};

// The combined effect of the groups on an object and above it.
struct CanvasGroupState {
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  // The state below `object`, given the state of its parent.
  CanvasGroupState Below(const GameObject& object) const;
  static CanvasGroupState Of(const GameObject& object);
};

}  // namespace engine::ui
