#pragma once
// The game's maths: GLM vectors and quaternions with the game's conventions.
// Axes: +X right, +Y up, +Z forward (a left-handed frame). Euler angles are in degrees and
// rotate about Z first, then X, then Y, because the game's formulas are written that way.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Color&) const = default;
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.f;
inline constexpr float kRad2Deg = 180.f / kPi;

inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};

inline Quat Identity() { return Quat(1, 0, 0, 0); }
// A rotation of `degrees` about `axis` (normalised here); a zero axis gives the identity.
Quat AngleAxis(float degrees, Vec3 axis);
// Z, then X, then Y, in degrees.
Quat Euler(Vec3 degrees);
inline Quat Euler(float x, float y, float z) { return Euler(Vec3(x, y, z)); }
// The Euler angles of a rotation, each in [0, 360).
Vec3 EulerAngles(const Quat& q);
// The rotation whose +Z looks along `forward` and whose +Y leans toward `up`; a zero forward
// gives the identity, a forward parallel to up picks a stable perpendicular.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);
// The angle between two rotations in degrees, in [0, 180].
float Angle(const Quat& a, const Quat& b);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance);
float MoveTowards(float current, float target, float maxDelta);
float Clamp01(float v);
float LerpAngle(float a, float b, float t);
// The shortest signed difference b - a in degrees, in (-180, 180].
float DeltaAngle(float a, float b);
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }
// The vector's length, or 0 for a zero vector; Normalized of a (near) zero vector is zero.
Vec3 Normalized(Vec3 v);
float Magnitude(Vec3 v);
bool IsFinite(Vec3 v);

}  // namespace math
}  // namespace engine
