/*
 * Follows LookAtObject each frame by copying its position into LookAtPosition, turning toward that
 * point and standing at PositionOffset from it. Without an object the pose is left as it is.
 * Active switches the camera and the listener found in OnCreate together.
 */
#include "game/control/SpectreCamera.h"

#include "engine/audio/AudioListener.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace game {

engine::Camera* SpectreCamera::camera() const { return gameObject().GetComponent<engine::Camera>(); }

void SpectreCamera::Active(bool flag) {
  if (engine::Camera* view = camera()) view->SetEnabled(flag);
  if (audioList) audioList->SetEnabled(flag);
}

void SpectreCamera::LookingAtObject(engine::GameObject* object) {
  LookAtObject = engine::Ref<engine::GameObject>(object);
  useragdoll = false;
}

void SpectreCamera::OnCreate() {
  audioList = engine::Ref<engine::AudioListener>(gameObject().GetComponent<engine::AudioListener>());
  engine::Camera* view = camera();
  // The listener starts in the camera's own state, and stays off when there is no camera.
  if (audioList) audioList->SetEnabled(view && view->enabled());
}

void SpectreCamera::OnStart() { LookAtPosition = transform().position() + transform().forward() * 10.f; }

void SpectreCamera::OnUpdate() {
  lookAtSomething = false;
  if (LookAtObject) {
    lookAtSomething = true;
    // In ragdoll mode the object's own position is not read, so LookAtPosition keeps whatever was
    // last set through LookingAt or the field.
    if (!useragdoll) LookAtPosition = LookAtObject->transform().position();
  }
  if (!lookAtSomething) return;
  engine::Quat look = engine::math::LookRotation(LookAtPosition - transform().position());
  // A 0.02 second frame turns a fifth of the remaining way; from 0.1 seconds on, the turn
  // completes in one frame.
  float t = engine::math::Clamp01(engine::Time::deltaTime() * 10.f);
  transform().SetRotation(glm::slerp(transform().rotation(), look, t));
  transform().SetPosition(LookAtPosition + PositionOffset);
}

void SpectreCamera::Describe(engine::ClassBuilder<SpectreCamera>& c) {
  c.Field("LookAtPosition", &SpectreCamera::LookAtPosition);
  c.Field("PositionOffset", &SpectreCamera::PositionOffset);
  c.Field("LookAtObject", &SpectreCamera::LookAtObject);
  c.Field("useragdoll", &SpectreCamera::useragdoll);
}

VANTOR_COMPONENT(SpectreCamera, engine::Component);

}  // namespace game
