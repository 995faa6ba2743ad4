/*
 * Fills in the local player's controller and its camera where unset, then each frame casts the
 * view ray and tells the held item whether it rests on a tagged target.
 */
#include "game/weapons/Raycast.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/control/ControlledCharacter.h"
#include "game/control/FPSController.h"
#include "game/weapons/FPSItemEquipment.h"

namespace game {

void Raycast::OnUpdate() {
  // The level's interface cannot name the player spawned into it: it takes the local player's.
  if (!fpsControle)
    for (FPSController* fps : world().FindObjectsOfType<FPSController>())
      if (fps->character && fps->character->IsLocalPlayerCharacter()) fpsControle = fps;
  if (!Camera && fpsControle) Camera = fpsControle->FPSCamera;
  if (!Camera || !fpsControle) return;
  auto* held = dynamic_cast<FPSItemEquipment*>(fpsControle->FPSItem());
  const engine::Transform& view = Camera->transform();
  bool hit = engine::PhysicsSystem::Of(world()).Raycast(view.position(), view.forward(), rangetiro, Hit);
  // The return comes after the cast, so the ray is still cast while no item is in hand.
  if (!held) return;
  // hit is tested first, so a hit left from an earlier frame is not read after a miss. A miss
  // passes false, which is what releases the assist's pull.
  held->AssistTrigger(hit && Hit.gameObject() && Hit.gameObject()->CompareTag(kTargetTag));
}

void Raycast::Describe(engine::ClassBuilder<Raycast>& c) {
  c.Field("Camera", &Raycast::Camera);
  c.Field("rangetiro", &Raycast::rangetiro);
  c.Field("fpsControle", &Raycast::fpsControle);
}

VANTOR_COMPONENT(Raycast, engine::Component);

}  // namespace game
