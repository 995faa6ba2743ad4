#pragma once
// SpectreCamera: the spectator camera of a level. While the local character is dead it watches
// the dead body (or a point) from PositionOffset, turning smoothly toward it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioListener;
class Camera;
class GameObject;
}  // namespace engine

namespace game {

class SpectreCamera : public engine::Component {
 public:
  engine::Vec3 LookAtPosition{0};         // the point watched; 10 units ahead when it starts
  engine::Vec3 PositionOffset{0, 2, 3};   // where the camera stands from the watched point
  engine::Ref<engine::GameObject> LookAtObject;  // followed (a dead body)
  bool useragdoll = false;                // following the watched object's ragdoll
  bool lookAtSomething = false;           // recomputed every frame
  engine::Ref<engine::AudioListener> audioList;  // on the same object

  // Switches the camera (and its audio listener) on or off.
  void Active(bool flag);
  void LookingAt(engine::Vec3 point) { LookAtPosition = point; }
  void LookingAtObject(engine::GameObject* object);

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<SpectreCamera>& c);

 private:
  engine::Camera* camera() const;
};

}  // namespace game
