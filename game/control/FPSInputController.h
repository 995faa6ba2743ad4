#pragma once
// FPSInputController: reads the input layer each frame and drives the FPSController of the
// local player's own character: move and jump (or drive and brake while seated), sprint, look and
// the two triggers while the pointer is locked, get out of a vehicle and interact, reload, and
// the look-at check. Every other peer's copy of the character ignores input entirely, and only
// the local player's controller ever touches the pointer lock.
#include "engine/net/NetworkBehaviour.h"

namespace game {

class FPSController;

class FPSInputController : public engine::net::NetworkBehaviour {
 public:
  // The sprint multiplier while the sprint key is held.
  static constexpr float kSprintBoost = 1.4f;

  void OnStart() override;
  void OnUpdate() override;
  static void Describe(engine::ClassBuilder<FPSInputController>& c);

 private:
  engine::Ref<FPSController> controller;
  bool lockedForPlayer_ = false;  // the pointer was locked once this became the local player's
};

}  // namespace game
