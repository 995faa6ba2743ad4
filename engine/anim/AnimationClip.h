#pragma once
// A keyframed clip: per child path, position and rotation keys over time, sampled to pose the
// children of an animated object.
//
// File form (JSON; comments allowed), assets/<asset name>.json:
//   {"length": 1.2,                       -- seconds; optional, the last key's time by default
//    "tracks": {
//      "Body/Arm": {"position": [[0, [0, 1, 0]], [0.5, [0, 1.2, 0]]],     -- [time, [x, y, z]]
//                   "rotation": [[0, [0, 0, 0]], [0.5, [45, 0, 0]]]},     -- [time, Euler degrees]
//      "": {...}}}                        -- "" is the animated object itself
// Key times are seconds, at least 0, strictly increasing. Between keys positions move in a
// straight line and rotations take the shorter arc; before the first key and after the last
// the end key holds.
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct PositionKey {
  float time = 0;
  Vec3 value{0};
};
struct RotationKey {
  float time = 0;
  Quat value = math::Identity();
};

struct ClipTrack {
  std::vector<PositionKey> position;  // empty: the track leaves the position alone
  std::vector<RotationKey> rotation;
};

struct AnimationClip {
  std::string name;
  float length = 0;  // seconds, above 0
  std::map<std::string, ClipTrack> tracks;  // by child path

  // The track's value at `seconds` (already wrapped or clamped by the caller) into `out`; false,
  // leaving `out` alone, when the track has no keys of that kind.
  static bool SamplePosition(const ClipTrack& track, float seconds, Vec3& out);
  static bool SampleRotation(const ClipTrack& track, float seconds, Quat& out);

  // Reads a clip file's JSON; false with `error` naming the field (the caller adds the file).
  static bool Parse(const nlohmann::json& j, AnimationClip& out, std::string& error);
};

}  // namespace engine
