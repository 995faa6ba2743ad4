/*
 * Tracks who is using an object and draws its prompt. GetInfo raises ShowInfo and the physics step
 * lowers it, so the prompt lasts only while GetInfo keeps coming. Pickup stores the user, whom
 * OnUpdate measures until the distance ends the use.
 */
#include "game/interact/ObjectTrigger.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/gui/Gui.h"
#include "engine/render/Camera.h"
#include "game/characters/CharacterSystem.h"

namespace game {

void ObjectTrigger::OnExit() {
  characterTemp = nullptr;
  ShowInfo = false;
}

void ObjectTrigger::GetInfo() { ShowInfo = true; }

void ObjectTrigger::Pickup(CharacterSystem* character) { characterTemp = character; }

void ObjectTrigger::OnUpdate() {
  CharacterSystem* user = characterTemp.get();
  if (!user) return;
  // Offset shifts the user, not the trigger: with Offset (0, 0, -1) and the trigger at the origin,
  // a user at z 2.5 measures 1.5 and stays under the default limit of 2. A distance equal to the
  // limit still counts as near.
  float distance = glm::distance(transform().position(), user->transform().position() + Offset);
  if (distance > DistanceLimit)
    OnExit();
  else
    OnStay();
}

void ObjectTrigger::OnPhysicsStep() { ShowInfo = false; }

void ObjectTrigger::OnGui() {
  if (!ShowInfo) return;
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  // Our projection is already in top-left pixels: its y is the label's top as it stands.
  engine::Vec3 screen = camera->WorldToScreenPoint(transform().position() + Offset);
  if (screen.z < 0) return;  // behind the camera
  engine::GUISkin& skin = engine::GUI::skin();
  skin.label.alignment = engine::TextAnchor::MiddleCenter;
  engine::GUI::Label(engine::Rect{screen.x, screen.y, 200, 60}, ActiveText);
}

void ObjectTrigger::Describe(engine::ClassBuilder<ObjectTrigger>& c) {
  c.Field("ActiveText", &ObjectTrigger::ActiveText);
  c.Field("DistanceLimit", &ObjectTrigger::DistanceLimit);
  c.Field("Offset", &ObjectTrigger::Offset);
  c.Message("GetInfo", &ObjectTrigger::GetInfo);
  c.Message("Pickup", &ObjectTrigger::Pickup);
}

VANTOR_COMPONENT(ObjectTrigger, engine::Component);

}  // namespace game
