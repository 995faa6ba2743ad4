#pragma once
// Raycast: the aim assist on the interface object "FieldOfView". Every frame it casts one ray
// along the view; while it rests on an object tagged "Atirar" within rangetiro it pulls the held
// item's trigger, and otherwise (another object, or nothing at all) it lets go of its own pull.
// It never lets go of a trigger the player holds (FPSItemEquipment::AssistTrigger).
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {
class Camera;
}

namespace game {

class FPSController;

class Raycast : public engine::Component {
 public:
  engine::Ref<engine::Camera> Camera;         // the view the ray starts from; the controller's when unset
  engine::RaycastHit Hit;                     // the last aim hit
  float rangetiro = 100;                      // set by the held weapon: 100, or 2.5 for short range
  engine::Ref<FPSController> fpsControle;     // whose held item it drives; the local player's when unset

  static constexpr const char* kTargetTag = "Atirar";

  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<Raycast>& c);
};

}  // namespace game
