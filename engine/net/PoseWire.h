#pragma once
// A moving body's pose on the wire: a position, a rotation and a velocity in a dozen bytes or so
// instead of forty. A call declares its arguments as these types (they read as a Vec3 or a Quat)
// and NetCodec writes them quantised:
//
//   position  per axis a varint: 0, then the exact float (beyond kMaxWirePosition, not finite);
//             otherwise zigzag(centimetres) + 1. Within 0.5 cm, and within the float's own
//             step far from the origin; a varint of 1 to 4 bytes inside the world's reach.
//   velocity  the same, in centimetres a second, quantised within kMaxWireSpeed.
//   rotation  32 bits, little-endian: bits 30-31 the index (x, y, z, w) of the largest
//             component, which is made positive (q and -q turn alike) and left out; bits 20-29,
//             10-19, 0-9 the other three in that order, each (c / sqrt(1/2)) * 511 + 511, so 0
//             is exact and code 1023 never occurs. All ones: the four exact floats follow
//             (x, y, z, w), for anything not finite or not of unit length within
//             kWireRotationSlack. Within about 0.3 degrees.
//
// Nothing is wrapped or clamped into a valid-looking pose: what cannot be quantised travels as
// it is, and the receiver's checks refuse it as before.
#include "engine/core/Math.h"
#include "engine/net/NetCodec.h"
#include "engine/net/Wire.h"

namespace engine::net {

inline constexpr float kMaxWirePosition = 1e6f;   // the world's reach (kMaxSpawnCoordinate)
inline constexpr float kMaxWireSpeed = 1000;      // units a second
inline constexpr float kWireRotationSlack = 1e-3f;  // |length^2 - 1| of a rotation sent quantised

struct WirePosition {
  Vec3 value{0};
  WirePosition() = default;
  WirePosition(Vec3 v) : value(v) {}
  operator Vec3() const { return value; }
};

struct WireRotation {
  Quat value{1, 0, 0, 0};
  WireRotation() = default;
  WireRotation(Quat q) : value(q) {}
  operator Quat() const { return value; }
};

struct WireVelocity {
  Vec3 value{0};
  WireVelocity() = default;
  WireVelocity(Vec3 v) : value(v) {}
  operator Vec3() const { return value; }
};

namespace pose_wire {
// One number in hundredths, exact as a float beyond `bound` (see above).
void WriteHundredths(NetWriter& w, float v, float bound);
float ReadHundredths(NetReader& r);
void WriteRotation(NetWriter& w, Quat q);
Quat ReadRotation(NetReader& r);
// What a receiver reads for each, the sender's own prediction starts from the same numbers.
Vec3 Quantised(WirePosition position);
Quat Quantised(WireRotation rotation);
Vec3 Quantised(WireVelocity velocity);
}  // namespace pose_wire

namespace pose_wire {
// A position or a velocity: three numbers in hundredths, exact beyond the bound.
// The bound rides in a type (Bound::value): not every compiler we build with takes a float as a
// template argument.
struct PositionBound {
  static constexpr float value = kMaxWirePosition;
};
struct SpeedBound {
  static constexpr float value = kMaxWireSpeed;
};
template <class Wire, class Bound>
struct HundredthsCodec {
  static void Write(NetWriter& w, const Wire& v) {
    for (int i = 0; i < 3; ++i) WriteHundredths(w, v.value[i], Bound::value);
  }
  static bool Read(NetReader& r, Wire& out) {
    for (int i = 0; i < 3; ++i) out.value[i] = ReadHundredths(r);
    return r.ok();
  }
};
}  // namespace pose_wire

template <>
struct NetCodec<WirePosition> : pose_wire::HundredthsCodec<WirePosition, pose_wire::PositionBound> {};
template <>
struct NetCodec<WireVelocity> : pose_wire::HundredthsCodec<WireVelocity, pose_wire::SpeedBound> {};

template <>
struct NetCodec<WireRotation> {
  static void Write(NetWriter& w, const WireRotation& q) { pose_wire::WriteRotation(w, q.value); }
  static bool Read(NetReader& r, WireRotation& out) {
    out.value = pose_wire::ReadRotation(r);
    return r.ok();
  }
};

}  // namespace engine::net
