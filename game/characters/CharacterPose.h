#pragma once
// CharacterPose: keeps a character's running pose in step between the peer that drives it and
// every other copy, for a few bytes a second.
//
// After each pose the receivers carry it forward along the arc its velocity and turn rate
// draw (the rate from the last two poses; a sudden about-face of over 60 degrees is not a
// turn). The driver works the same prediction out, from the pose as the others read it off the
// wire, and sends again only when it is off by more than kPoseTolerance in position or velocity
// or kTurnTolerance in heading, or the keepalive has passed; never more often than kPoseRate.
// The keepalive is kPoseKeepalive, and kStillKeepalive once a pose has been sent twice standing
// still (the repeat mends a lost last pose within kPoseKeepalive; a late joiner gets the pose
// with the spawn). Remote copies move halfway to the predicted pose each frame. CharacterSystem
// owns one and puts what it decides on the wire.
#include <optional>

#include "engine/core/Math.h"

namespace game {

class CharacterPose {
 public:
  struct Pose {
    engine::Vec3 position{0};
    engine::Quat rotation{1, 0, 0, 0};
    engine::Vec3 velocity{0};
  };

  static constexpr float kPoseRate = 30;          // poses a second at most
  static constexpr float kPoseKeepalive = 0.5f;   // seconds between poses that were predictable
  static constexpr float kStillKeepalive = 3;     // ... once the character stands still
  // Two poses this close, the second at most this fast, are a character standing still.
  static constexpr float kStillDistance = 0.01f;  // units
  static constexpr float kStillTurn = 0.5f;       // degrees
  static constexpr float kPoseTolerance = 0.05f;  // units a prediction may be off before a new pose goes
  static constexpr float kTurnTolerance = 2;      // degrees
  // A prediction carries a pose on for this long at most: a copy that hears nothing stops there.
  static constexpr float kMaxPredictTime = 2 * kPoseKeepalive;

  // Both sides start from where the character stands.
  void Seed(engine::Vec3 position, engine::Quat rotation);

  // --- the driving peer ---------------------------------------------------------------------------
  // Every frame the character is alive: the pose to send now, or nothing while the last one
  // sent still predicts it. `motorVelocity` is the motor's; without a motor the velocity is what
  // the frame moved, and a jump of over a unit is a teleport.
  std::optional<Pose> Drive(engine::Vec3 position, engine::Quat rotation, std::optional<engine::Vec3> motorVelocity,
                            float dt, double now);

  // --- every other copy ----------------------------------------------------------------------------
  // A pose from the driver; `heardBefore` when an earlier one arrived (the turn rate needs two).
  void Receive(const Pose& pose, double now, bool heardBefore);
  // The spawn placed the copy where the server has it: the pose to hold until the next.
  void Hold(engine::Vec3 position, engine::Quat rotation, double now);
  // Where the copy aims this frame: the last pose carried on by its motion (not while dead).
  Pose Aim(double now, bool alive) const;

  // The server moved the character (a spawn or respawn). Receivers aim there and hold still;
  // the driver stands there and tells the others at once.
  void Teleport(engine::Vec3 position, double now, bool drives);

  // The latest authoritative pose this peer holds.
  engine::Vec3 position() const { return target_.position; }
  engine::Quat rotation() const { return target_.rotation; }

  // Where a pose sent `elapsed` seconds ago has gone since, turning at `yawRate` (radians a
  // second about the vertical) with its velocity turning along. `elapsed` counts up to
  // kMaxPredictTime; a prediction that would leave the finite numbers stays at `sent`, still.
  static Pose Predict(const Pose& sent, float yawRate, float elapsed);
  // The turn between two poses `seconds` apart, in radians a second; 0 when they are too far
  // apart in time to say, or the turn is an about-face.
  static float YawRate(const engine::Quat& from, const engine::Quat& to, double seconds);

 private:
  // What this copy was last told, and when.
  Pose target_;
  double targetTime_ = 0;
  float targetYawRate_ = 0;
  // What this peer last sent, and what it has been moving like since.
  Pose sent_;
  double sentTime_ = -1;
  float sentYawRate_ = 0;
  float sincePoseSent_ = 1e9f;
  bool still_ = false;  // the last two poses sent stood still: the long keepalive
  engine::Vec3 lastFramePosition_{0};
};

}  // namespace game
