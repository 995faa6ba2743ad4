#pragma once
// desbugar: on a slot. Each time the slot is enabled it waits 2 seconds, writes "Desbugaporra"
// and puts the slot's record in the local character's hand. The wait ends with the slot: a
// slot destroyed or disabled meanwhile (its grid rebuilt) equips nothing, and neither does a
// slot whose record has left the local character's list.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace game {

class GUIItemCollector;

class desbugar : public engine::Component {
 public:
  void OnEnable() override;
  static void Describe(engine::ClassBuilder<desbugar>&) {}

 private:
  engine::Routine EquipLater();
  engine::Ref<GUIItemCollector> slot_;
};

}  // namespace game
