/*
 * Turns the spine late in each frame from one of two sources: where DrivesHere holds, the camera's
 * turn, which SendIfDue may also pass on; elsewhere the synchronised turn, eased. A spawned
 * object's turn reaches rotationSync through the command, an unspawned one's is written directly.
 * Both sources are applied on top of rest_, which OnStart captures.
 */
#include "game/characters/CharacterAnimation.h"

#include <cmath>

#include "engine/core/Fail.h"
#include "engine/core/Time.h"
#include "engine/net/NetworkIdentity.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/FPSCamera.h"

namespace game {

using engine::Quat;

void CharacterAnimation::OnStart() {
  engine::GameObject& self = gameObject();
  if (!animator) animator = self.GetComponent<engine::Animator>();
  if (!character) character = self.GetComponent<CharacterSystem>();
  if (!headCamera) {
    if (FPSCamera* camera = self.GetComponentInChildren<FPSCamera>(true)) headCamera = &camera->gameObject();
  }
  if (engine::GameObject* spine = upperSpine.get()) rest_ = spine->transform().localRotation();
}

bool CharacterAnimation::DrivesHere() const {
  engine::net::NetworkIdentity* id = identity();
  if (!id || !id->spawned()) return true;  // not networked: nobody else turns it
  return id->hasAuthority();
}

void CharacterAnimation::OnLateUpdate() {
  engine::GameObject* spine = upperSpine.get();
  CharacterSystem* body = character.get();
  if (!animator || !body || !spine) return;
  Quat turn;
  if (DrivesHere()) {
    engine::GameObject* camera = headCamera.get();
    if (!camera) return;  // no view to follow: the spine keeps what the clips give it
    // The view's turn from the body: its pitch (and any recoil), the body carrying the yaw.
    turn = glm::normalize(glm::inverse(transform().rotation()) * camera->transform().rotation());
    // A dead character's spine still follows the view here, but no further turns are sent.
    if (body->IsAlive) SendIfDue(turn);
  } else {
    // Halfway each frame, as the pose: a view sent a few times a second still moves smoothly.
    shown_ = glm::normalize(glm::slerp(shown_, rotationSync.get(), 0.5f));
    turn = shown_;
  }
  CameraRotation = rest_ * turn;
  spine->transform().SetLocalRotation(CameraRotation);
}

void CharacterAnimation::SendIfDue(Quat turn) {
  double now = engine::Time::timeAsDouble();
  // Measured against the previous frame, not the last send, and before the rate check below, so
  // rest is tracked even in frames that may not send.
  if (engine::math::Angle(turn, lastTurn_) > 0.01f) movedAt_ = now;
  lastTurn_ = turn;
  bool atRest = now - movedAt_ >= kRestTime;
  if (now - lastSent_ < 1.0 / kSendRate) return;
  float off = engine::math::Angle(turn, sent_);
  // A view that stops 2 degrees from the last turn sent is under the moving tolerance; after 0.1
  // seconds at rest it exceeds 0.25 and goes out. That resets the difference to zero, so it is not
  // repeated.
  if (!(off > kTurnTolerance || (atRest && off > kRestTolerance))) return;
  sent_ = turn;
  lastSent_ = now;
  ++turnsSent_;
  engine::net::NetworkIdentity* id = identity();
  if (id && id->spawned())
    Cmd<&CharacterAnimation::CmdCameraUpdate>(turn);
  else
    rotationSync = turn;
}

void CharacterAnimation::CmdCameraUpdate(Quat rotation) {
  bool finite = std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z) &&
                std::isfinite(rotation.w);
  // The finite test is needed because a NaN length compares false and would pass the length test.
  // A length of 1.05 is accepted, 2 is refused.
  VANTOR_FAIL_IF(!finite || std::abs(std::sqrt(glm::dot(rotation, rotation)) - 1) > 0.1f, ,
                 "CmdCameraUpdate of " + gameObject().name() + " refused: not a rotation");
  rotationSync = glm::normalize(rotation);
}

void CharacterAnimation::Describe(engine::ClassBuilder<CharacterAnimation>& c) {
  c.Field("upperSpine", &CharacterAnimation::upperSpine);
  c.Field("headCamera", &CharacterAnimation::headCamera);
  c.Command<&CharacterAnimation::CmdCameraUpdate>("CmdCameraUpdate");
}

VANTOR_COMPONENT(CharacterAnimation, engine::net::NetworkBehaviour);

}  // namespace game
