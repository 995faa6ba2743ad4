#pragma once
// ObjectTrigger: the base of things a player uses in the world. While the look ray rests on it
// ("GetInfo" every frame) it shows its prompt, ActiveText, by its screen point; the prompt goes
// in the physics step after the player looks away. A use ("Pickup" with the character, on the
// server) makes it remember the user until the user walks further than DistanceLimit away
// (measured to the user's position plus Offset); OnStay runs every frame meanwhile, OnExit once
// when it forgets.
//
// Usable things sit above the characters (they take the user as a CharacterSystem), so this
// family lives on its own floor beside the spawners rather than with the plain world pieces.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace game {

class CharacterSystem;

class ObjectTrigger : public engine::Component {
 public:
  std::string ActiveText = "Interactive";  // the prompt
  float DistanceLimit = 2;                 // how far the user may walk before it is forgotten
  engine::Vec3 Offset{0};                  // added to positions (the prompt's and the user's)

  // What a derived object does while its user stays near; nothing here.
  virtual void OnStay() {}
  // The user walked away: forgotten, and the prompt off.
  virtual void OnExit();
  // The look ray rests on it this frame.
  virtual void GetInfo();
  // Used by the character.
  virtual void Pickup(CharacterSystem* character);

  bool showInfo() const { return ShowInfo; }
  CharacterSystem* user() const { return characterTemp.get(); }

  void OnUpdate() override;
  void OnPhysicsStep() override;
  void OnGui() override;
  static void Describe(engine::ClassBuilder<ObjectTrigger>& c);

 protected:
  bool ShowInfo = false;
  engine::Ref<CharacterSystem> characterTemp;
};

}  // namespace game
