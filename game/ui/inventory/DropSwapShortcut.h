#pragma once
// DropSwapShortcut: a shortcut-bar button that takes another button dropped on it: the two records
// exchange their shortcut numbers, so the bindings exchange buttons.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/gui/canvas/CanvasEvents.h"

namespace game {

class GUIItemCollector;

class DropSwapShortcut : public engine::Component, public engine::ui::DropHandler {
 public:
  void OnStart() override;
  void OnDrop(const engine::ui::PointerEventData& e) override;
  static void Describe(engine::ClassBuilder<DropSwapShortcut>&) {}

 private:
  engine::Ref<GUIItemCollector> button_;
};

}  // namespace game
