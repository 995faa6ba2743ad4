/*
 * Decides when the peer driving a character sends its pose, and works out where the other copies
 * aim between poses. Drive runs Predict on the last pose sent and returns a new one when that
 * misses the present pose or the keepalive is up; Receive stores what arrives and Aim runs the
 * same Predict on it. The driver works from the sent fields and the copies from the target fields,
 * while Seed and Teleport can touch both. Ages are differences of `now`, so a peer must pass the
 * same clock throughout.
 */
#include "game/characters/CharacterPose.h"

#include <algorithm>
#include <cmath>

#include "engine/net/PoseWire.h"

namespace game {

using engine::Quat;
using engine::Vec3;

void CharacterPose::Seed(Vec3 position, Quat rotation) {
  target_.position = sent_.position = lastFramePosition_ = position;
  target_.rotation = sent_.rotation = rotation;
}

std::optional<CharacterPose::Pose> CharacterPose::Drive(Vec3 position, Quat rotation, std::optional<Vec3> motorVelocity,
                                                        float dt, double now) {
  sincePoseSent_ += dt;
  Vec3 step = position - lastFramePosition_;
  Vec3 velocity = motorVelocity ? *motorVelocity : (dt > 0 && glm::length(step) <= 1 ? step / dt : Vec3(0));
  lastFramePosition_ = position;
  // Summed frame times can land a hair under a thirtieth of a second; the slack keeps two 60 Hz
  // frames from having to wait for a third.
  if (sincePoseSent_ + 1e-4f < 1.f / kPoseRate) return std::nullopt;
  float keepalive = still_ ? kStillKeepalive : kPoseKeepalive;
  // sentTime_ is negative before the first pose and after a driver's Teleport; the prediction test
  // is then skipped and the pose goes out.
  if (sentTime_ >= 0 && sincePoseSent_ < keepalive) {
    Pose predicted = Predict(sent_, sentYawRate_, float(now - sentTime_));
    bool predictable = glm::length(predicted.position - position) <= kPoseTolerance &&
                       engine::math::Angle(predicted.rotation, rotation) <= kTurnTolerance &&
                       glm::length(velocity - predicted.velocity) <= kPoseTolerance;
    if (predictable) return std::nullopt;
  }
  // What the others will read, to the centimetre: both sides predict from the same numbers.
  Pose previous = sent_;
  // Read before sentTime_ is overwritten below: without an earlier pose there is no turn rate and
  // no standing still.
  bool sentBefore = sentTime_ >= 0;
  sent_ = {engine::net::pose_wire::Quantised(engine::net::WirePosition(position)),
           engine::net::pose_wire::Quantised(engine::net::WireRotation(rotation)),
           engine::net::pose_wire::Quantised(engine::net::WireVelocity(velocity))};
  // Receivers work the turn out the same way, from the last two poses they heard.
  sentYawRate_ = sentBefore ? YawRate(previous.rotation, sent_.rotation, now - sentTime_) : 0;
  still_ = sentBefore && glm::length(sent_.position - previous.position) <= kStillDistance &&
           engine::math::Angle(sent_.rotation, previous.rotation) <= kStillTurn &&
           glm::length(sent_.velocity) <= kPoseTolerance;
  sentTime_ = now;
  sincePoseSent_ = 0;
  return sent_;
}

void CharacterPose::Receive(const Pose& pose, double now, bool heardBefore) {
  // Needs the old target_ and targetTime_, so it comes before both are replaced.
  targetYawRate_ = heardBefore ? YawRate(target_.rotation, pose.rotation, now - targetTime_) : 0;
  target_ = pose;
  targetTime_ = now;
}

void CharacterPose::Hold(Vec3 position, Quat rotation, double now) {
  target_ = {position, rotation, Vec3(0)};
  targetYawRate_ = 0;
  targetTime_ = now;
}

CharacterPose::Pose CharacterPose::Aim(double now, bool alive) const {
  if (!alive) return target_;
  return Predict(target_, targetYawRate_, float(std::min(now - targetTime_, double(kPoseKeepalive) * 2)));
}

void CharacterPose::Teleport(Vec3 position, double now, bool drives) {
  target_.position = position;
  target_.velocity = Vec3(0);
  targetYawRate_ = 0;
  targetTime_ = now;
  if (drives) {
    lastFramePosition_ = position;
    sentTime_ = -1;  // tell the others at once
    still_ = false;
    sincePoseSent_ = 1e9f;
  }
}

CharacterPose::Pose CharacterPose::Predict(const Pose& sent, float yawRate, float elapsed) {
  // Written as a negation so that a NaN is caught too.
  if (!(elapsed > 0)) return sent;
  elapsed = std::min(elapsed, kMaxPredictTime);
  if (!std::isfinite(yawRate)) yawRate = 0;
  float turn = yawRate * elapsed;
  Quat about = glm::angleAxis(turn, Vec3(0, 1, 0));
  Pose at{sent.position, about * sent.rotation, about * sent.velocity};
  // The way along a velocity that turns at a steady rate: an arc, a line when it barely turns.
  Vec3 v = sent.velocity, way;
  if (std::abs(turn) < 1e-4f) {
    way = v * elapsed;
  } else {
    // With v = (0, 0, 2), a rate of 1 and one second, along is 0.84 and across 0.46, so the way is
    // (0.92, 0, 1.68): forward, bending towards +X. The branch above keeps a rate of zero out of
    // these divisions.
    float along = std::sin(turn) / yawRate, across = (1 - std::cos(turn)) / yawRate;
    way = Vec3(v.x * along + v.z * across, v.y * elapsed, v.z * along - v.x * across);
  }
  at.position += way;
  bool finite = engine::math::IsFinite(at.position) && engine::math::IsFinite(at.velocity) &&
                std::isfinite(at.rotation.x) && std::isfinite(at.rotation.y) && std::isfinite(at.rotation.z) &&
                std::isfinite(at.rotation.w);
  if (!finite) return {sent.position, sent.rotation, Vec3(0)};
  return at;
}

float CharacterPose::YawRate(const Quat& from, const Quat& to, double seconds) {
  // Beyond 0.75 s, as between two poses of a still character 3 s apart, the rate is taken as zero.
  if (!(seconds > 1e-4) || seconds > kPoseKeepalive * 1.5) return 0;
  Vec3 a = from * Vec3(0, 0, 1), b = to * Vec3(0, 0, 1);
  // The signed angle about +Y from a to b, on the ground plane.
  float turn = std::atan2(a.z * b.x - a.x * b.z, a.x * b.x + a.z * b.z);
  if (std::abs(turn) > engine::math::kPi / 3) return 0;  // a sudden about-face, not a steady turn
  float rate = float(turn / seconds);
  return std::isfinite(rate) ? rate : 0;
}

}  // namespace game
