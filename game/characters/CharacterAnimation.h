#pragma once
// CharacterAnimation: the upper body of a character follows its owner's view on every peer, so
// the others see a player look and aim up and down.
//
// The owner's device turns upperSpine by the first-person camera's turn from the body (its
// pitch, as the body itself carries the yaw) and sends that turn with CmdCameraUpdate; the
// server keeps it in the synchronised field and every other copy turns its spine halfway to it
// each frame. The turn goes only when it has moved more than kTurnTolerance from the last one
// sent, or once when the view comes to rest elsewhere than that (so the others end where the
// owner looks), and at most kSendRate times a second: a player looking about costs a few sends a
// second, one standing still none.
//
// Wire layout: the upper body's turn (bit 1), a rotation of four floats, from the spine's rest
// pose; identity is the rest pose, which is what a late joiner sees of one who never looked.
//
// Runs after the animator (OnLateUpdate), so no clip undoes the aim. Nothing happens without an
// animator, a character or an upper spine; nothing is sent without a camera.
#include "engine/anim/Animator.h"
#include "engine/core/Math.h"
#include "engine/net/CommandRate.h"
#include "engine/net/NetworkBehaviour.h"

namespace game {

class CharacterSystem;

class CharacterAnimation : public engine::net::NetworkBehaviour {
 public:
  // The turn is a look: far clients get it less often (see PaceFieldsByDistance).
  CharacterAnimation() { PaceFieldsByDistance(); }
  static constexpr float kSendRate = 30;       // turns a second at most
  static constexpr float kTurnTolerance = 3;   // degrees the others' spine may lag a moving view
  // A view that has not moved for kRestTime is at rest; at rest more than kRestTolerance from the
  // last turn sent, it sends once more.
  static constexpr double kRestTime = 0.1;
  static constexpr float kRestTolerance = 0.25f;

  engine::Ref<engine::Animator> animator;           // found at start
  engine::Ref<engine::GameObject> upperSpine;       // authored: the part that turns with the view
  engine::Ref<engine::GameObject> headCamera;       // authored, else the first FPSCamera below
  engine::Quat CameraRotation{1, 0, 0, 0};          // the spine's local rotation applied this frame
  engine::Ref<CharacterSystem> character;           // found at start

  // Server: the owner's latest turn of the upper body. A rotation that is not one (not finite,
  // or its length off 1 by over 0.1) is refused; a near one is normalised.
  void CmdCameraUpdate(engine::Quat rotation);

  // The turn this peer last heard (or, on the owner's, last sent).
  engine::Quat syncedTurn() const { return rotationSync.get(); }
  int turnsSent() const { return turnsSent_; }

  void OnStart() override;
  void OnLateUpdate() override;
  static void Describe(engine::ClassBuilder<CharacterAnimation>& c);

 private:
  bool DrivesHere() const;
  void SendIfDue(engine::Quat turn);

  SyncVar<engine::Quat> rotationSync{this, engine::Quat(1, 0, 0, 0)};  // bit 1

  engine::Quat rest_{1, 0, 0, 0};  // the spine's local rotation at start
  engine::Quat sent_{1, 0, 0, 0};
  engine::Quat lastTurn_{1, 0, 0, 0};  // the owner's turn a frame ago
  double movedAt_ = -1e9;              // when it last moved
  engine::Quat shown_{1, 0, 0, 0};     // elsewhere: the turn the spine shows
  double lastSent_ = -1e9;
  int turnsSent_ = 0;
};

}  // namespace game

// How often a client may send its view's turn: the send rate, twice over for a late frame.
namespace game {
inline constexpr engine::net::CommandRate kLookRate{"look", 60, 60};
}  // namespace game
template <>
inline constexpr engine::net::CommandRate engine::net::kRateOf<&game::CharacterAnimation::CmdCameraUpdate> =
    game::kLookRate;
