/*
 * Packs the numbers and rotations of a pose into few bytes, and sends what does not fit as raw
 * floats so that it arrives unchanged. Each writer and its reader must change together, since a
 * reserved first code tells the reader which form follows. Quantised passes a value through its
 * codec in memory, giving the value that a receiver would decode.
 */
#include "engine/net/PoseWire.h"

#include <algorithm>
#include <cmath>

namespace engine::net::pose_wire {

namespace {
constexpr double kHalfRoot = 0.70710678118654752;  // the largest a component other than the largest can be
// No packed rotation can equal this, because its 10-bit codes stop at 1022 and never reach 1023.
constexpr uint32_t kRawRotation = 0xffffffffu;
constexpr int kMid = 511;  // a component's code for 0; codes run 0 to 1022
}  // namespace

void WriteHundredths(NetWriter& w, float v, float bound) {
  if (!(std::abs(v) <= bound)) {  // beyond the bound, or not a number: as it is
    w.WriteVarUint(0);
    w.WriteFloat(v);
    return;
  }
  int64_t q = std::llround(double(v) * 100);
  // Signs alternate to keep small values short: -1.5 gives q = -150, zigzag 299 and code 300. The
  // added 1 keeps code 0 free for the raw form.
  uint64_t zigzag = q < 0 ? (uint64_t(-q) << 1) - 1 : uint64_t(q) << 1;
  w.WriteVarUint(zigzag + 1);
}

float ReadHundredths(NetReader& r) {
  uint32_t code = r.ReadUint();
  if (!r.ok()) return 0;
  if (code == 0) return r.ReadFloat();
  uint32_t zigzag = code - 1;
  int64_t q = (zigzag & 1) ? -int64_t((zigzag >> 1) + 1) : int64_t(zigzag >> 1);
  return float(double(q) / 100);
}

void WriteRotation(NetWriter& w, Quat q) {
  float c[4] = {q.x, q.y, q.z, q.w};
  double length2 = 0;
  for (float v : c) length2 += double(v) * v;
  if (!std::isfinite(length2) || !(std::abs(length2 - 1) <= kWireRotationSlack)) {
    for (int i = 0; i < 4; ++i) w.WriteByte(0xff);
    w.WriteQuat(q);
    return;
  }
  int largest = 0;
  for (int i = 1; i < 4; ++i)
    if (std::abs(c[i]) > std::abs(c[largest])) largest = i;
  // q and -q are the same rotation, so flipping makes the largest component positive and its sign
  // need not be sent.
  double sign = c[largest] < 0 ? -1 : 1, length = std::sqrt(length2);
  uint32_t bits = uint32_t(largest) << 30;
  int shift = 20;
  for (int i = 0; i < 4; ++i) {
    if (i == largest) continue;
    double v = std::clamp(sign * c[i] / length / kHalfRoot, -1.0, 1.0);
    bits |= uint32_t(std::lround(v * kMid) + kMid) << shift;
    shift -= 10;
  }
  for (int i = 0; i < 4; ++i) w.WriteByte(uint8_t(bits >> (8 * i)));
}

Quat ReadRotation(NetReader& r) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= uint32_t(r.ReadByte()) << (8 * i);
  if (!r.ok()) return Quat(1, 0, 0, 0);
  if (bits == kRawRotation) return r.ReadQuat();
  int largest = int(bits >> 30);
  double c[4] = {0, 0, 0, 0}, sum = 0;
  int shift = 20;
  for (int i = 0; i < 4; ++i) {
    if (i == largest) continue;
    int code = int((bits >> shift) & 0x3ff);
    shift -= 10;
    if (code > 2 * kMid) return r.Fail(), Quat(1, 0, 0, 0);  // no writer makes it
    c[i] = double(code - kMid) / kMid * kHalfRoot;
    sum += c[i] * c[i];
  }
  // Three extreme codes give a sum of 1.5. The max then avoids the root of a negative number, and
  // the division by length restores unit length.
  c[largest] = std::sqrt(std::max(0.0, 1 - sum));
  double length = std::sqrt(sum + c[largest] * c[largest]);
  return Quat(float(c[3] / length), float(c[0] / length), float(c[1] / length), float(c[2] / length));
}

namespace {
template <class Wire, class Value>
Value RoundTrip(const Wire& value) {
  NetWriter w;
  NetCodec<Wire>::Write(w, value);
  NetReader r(w.bytes());
  Wire back;
  NetCodec<Wire>::Read(r, back);
  return back.value;
}
}  // namespace

Vec3 Quantised(WirePosition position) { return RoundTrip<WirePosition, Vec3>(position); }
Quat Quantised(WireRotation rotation) { return RoundTrip<WireRotation, Quat>(rotation); }
Vec3 Quantised(WireVelocity velocity) { return RoundTrip<WireVelocity, Vec3>(velocity); }

}  // namespace engine::net::pose_wire
