#pragma once
// PlayerView: who sees this character from the inside. For the local player's own character it
// shows the first-person camera and hides the character's own body parts (so the camera is not
// inside a head); for everyone else's copy it does the opposite. Checked at start and after
// every frame, since a character becomes the local player's only once its identity arrives.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class ControlledCharacter;
class FPSCamera;

class PlayerView : public engine::Component {
 public:
  engine::Ref<FPSCamera> FPScamera;                   // found among the descendants when unset
  std::vector<engine::Ref<engine::GameObject>> PlayerObjects;  // the character's own visible parts

  // Sets the node and each of its direct children active or not.
  static void Hide(engine::GameObject& node, bool flag);

  void OnCreate() override;
  void OnStart() override;
  void OnLateUpdate() override;
  static void Describe(engine::ClassBuilder<PlayerView>& c);

 private:
  engine::Ref<ControlledCharacter> character;
  void Refresh();
};

}  // namespace game
