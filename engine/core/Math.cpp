/*
 * Builds, reads back and interpolates rotations, and steps values and angles toward a target. Its
 * functions share no state, and degenerate input such as a zero axis or direction gets a defined
 * result instead of a division by zero.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace engine::math {

Quat AngleAxis(float degrees, Vec3 axis) {
  float length = glm::length(axis);
  // Written as a negated comparison so that a NaN length also ends here.
  if (!(length > 1e-12f)) return Identity();
  return glm::angleAxis(degrees * kDeg2Rad, axis / length);
}

Quat Euler(Vec3 degrees) {
  return AngleAxis(degrees.y, kUp) * AngleAxis(degrees.x, kRight) * AngleAxis(degrees.z, kForward);
}

namespace {
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.f);
  if (d < 0) d += 360.f;
  // A tiny negative angle plus 360 can round to exactly 360, which lies outside the range; this
  // turns it into 0.
  if (d >= 360.f) d -= 360.f;
  return d;
}
}  // namespace

Vec3 EulerAngles(const Quat& q) {
  // With M = Ry * Rx * Rz: m(1,2) = -sin x, m(0,2)/m(2,2) give y, m(1,0)/m(1,1) give z.
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));  // m[column][row]
  // Rounding can push the value just past 1, where asin gives NaN.
  float sinX = std::clamp(-m[2][1], -1.f, 1.f);
  float x = std::asin(sinX);
  float y, z;
  if (std::abs(sinX) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: Y and Z turn about the same axis; put it all in Y.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  float length = glm::length(forward);
  if (!(length > 1e-12f)) return Identity();
  Vec3 f = forward / length;
  Vec3 r = glm::cross(up, f);
  if (!(glm::length(r) > 1e-6f)) {
    // Up and forward are parallel: any right perpendicular to forward will do; keep it stable.
    r = glm::cross(std::abs(f.x) < 0.9f ? kRight : kForward, f);
    r = glm::cross(f, r);
  }
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns
  return glm::normalize(glm::quat_cast(m));
}

float Angle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, hence the absolute value. The cap at 1 keeps acos defined.
  float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
  return 2.f * std::acos(d) * kRad2Deg;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle <= 0.f) return to;
  // With 90 degrees between them and a step of 30, t is 1/3; a larger step stops at the target.
  float t = std::min(1.f, maxDegrees / angle);
  return glm::slerp(from, to, t);
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
  Vec3 delta = target - current;
  float distance = glm::length(delta);
  // Returning the target itself avoids overshoot and a division by zero.
  if (distance <= maxDistance || distance == 0.f) return target;
  return current + delta / distance * maxDistance;
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// From 350 to 10 the raw difference is -340, which becomes +20.
float DeltaAngle(float a, float b) {
  float d = std::fmod(b - a, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d <= -180.f) d += 360.f;
  return d;
}

// The result is not wrapped: halfway from 350 to 10 gives 360.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

Vec3 Normalized(Vec3 v) {
  float length = glm::length(v);
  return length > 1e-5f ? v / length : Vec3(0);
}

float Magnitude(Vec3 v) { return glm::length(v); }

bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace engine::math
