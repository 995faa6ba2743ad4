// Keyframed clips: reading and sampling.
#include "engine/anim/AnimationClip.h"

#include <cfloat>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/content/FieldCodec.h"

namespace engine {

namespace {

// Turns clip JSON into ordered key lists and later blends between two neighbouring keys for a
// given moment. Parse walks the object, passes each key list through ReadKeys, turns Euler angles
// into quaternions and settles the length. SamplePosition and SampleRotation share Sample, which
// gets its key pair from KeyBefore and differs between them only in the blend it is handed.
// Sampling relies on the strictly increasing times that ReadKeys enforces, since equal times would
// make its divisor zero.
template <class Key>
size_t KeyBefore(const std::vector<Key>& keys, float seconds) {
  size_t i = 0;
  while (i + 1 < keys.size() && keys[i + 1].time <= seconds) ++i;
  return i;
}

bool ReadVec3(const nlohmann::json& v, Vec3& out) {
  if (!v.is_array() || v.size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (!v[size_t(i)].is_number()) return false;
    out[i] = v[size_t(i)].get<float>();
  }
  return math::IsFinite(out);
}

// [[time, [x, y, z]], ...] with strictly increasing times from 0 on.
bool ReadKeys(const nlohmann::json& j, std::vector<std::pair<float, Vec3>>& out, std::string& error) {
  if (!j.is_array()) return error = "expected a list of [time, [x, y, z]], found " + detail::JsonKind(j), false;
  for (size_t i = 0; i < j.size(); ++i) {
    const nlohmann::json& key = j[i];
    const std::string where = "key " + std::to_string(i) + ": ";
    Vec3 value;
    if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !ReadVec3(key[1], value))
      return error = where + "expected [time, [x, y, z]] with finite numbers", false;
    float time = key[0].get<float>();
    if (!std::isfinite(time) || time < 0) return error = where + "a time must be a finite number of seconds from 0", false;
    // Compared after narrowing to float, so two times that differ in the file but round to the
    // same float are refused too.
    if (!out.empty() && time <= out.back().first) return error = where + "times must increase", false;
    out.emplace_back(time, value);
  }
  return true;
}

// The keyed value at `seconds`: held before the first key and after the last, blended between.
template <class Key, class Value, class Blend>
bool Sample(const std::vector<Key>& keys, float seconds, Value& out, Blend blend) {
  if (keys.empty()) return false;
  size_t i = KeyBefore(keys, seconds);
  // Covers a single key, a time at or past the last key, and a time on or before the chosen key.
  // What remains lies strictly between two keys, so i + 1 exists below.
  if (i + 1 >= keys.size() || seconds <= keys[i].time) {
    out = keys[i].value;
    return true;
  }
  // With keys at 0 and 0.5, sampling at 0.2 gives t = 0.2 / 0.5 = 0.4.
  float t = (seconds - keys[i].time) / (keys[i + 1].time - keys[i].time);
  out = blend(keys[i].value, keys[i + 1].value, t);
  return true;
}
}  // namespace

bool AnimationClip::SamplePosition(const ClipTrack& track, float seconds, Vec3& out) {
  return Sample(track.position, seconds, out, [](Vec3 a, Vec3 b, float t) { return math::Lerp(a, b, t); });
}

bool AnimationClip::SampleRotation(const ClipTrack& track, float seconds, Quat& out) {
  return Sample(track.rotation, seconds, out,
                [](const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, math::Clamp01(t)); });
}

bool AnimationClip::Parse(const nlohmann::json& j, AnimationClip& out, std::string& error) {
  if (!j.is_object()) return error = "expected an object, found " + detail::JsonKind(j), false;
  std::optional<float> length;
  float lastKey = 0;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "length") {
      // Tested as a double before narrowing, so a value beyond FLT_MAX is reported instead of
      // overflowing the float.
      if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() <= 0 ||
          it->get<double>() > FLT_MAX)
        return error = "field 'length': expected a number of seconds above 0", false;
      length = it->get<float>();
    } else if (it.key() == "tracks") {
      if (!it->is_object()) return error = "field 'tracks': expected an object of child paths", false;
      for (auto t = it->begin(); t != it->end(); ++t) {
        const std::string where = "track '" + t.key() + "': ";
        if (!t->is_object()) return error = where + "expected an object, found " + detail::JsonKind(*t), false;
        ClipTrack track;
        for (auto f = t->begin(); f != t->end(); ++f) {
          std::vector<std::pair<float, Vec3>> keys;
          // Rejecting other names here is what lets the else branch below mean rotation.
          if (f.key() != "position" && f.key() != "rotation") return error = where + "unknown field '" + f.key() + "'", false;
          if (!ReadKeys(*f, keys, error)) return error = where + "field '" + f.key() + "': " + error, false;
          for (const auto& [time, value] : keys) {
            if (f.key() == "position")
              track.position.push_back({time, value});
            else
              track.rotation.push_back({time, math::Euler(value)});
            // Runs over both kinds of key in all tracks: position keys ending at 0.5 and rotation
            // keys ending at 0.8 give 0.8.
            lastKey = std::max(lastKey, time);
          }
        }
        out.tracks[t.key()] = std::move(track);
      }
    } else {
      return error = "unknown field '" + it.key() + "'", false;
    }
  }
  out.length = length.value_or(lastKey);
  // Also catches a clip without keys, one whose only keys are at 0, and a tiny length that rounds
  // to 0 as a float. By now `out` already holds tracks, so a caller must discard it on false.
  if (out.length <= 0) return error = "field 'length': a clip needs a length above 0 (give one, or keys after 0)", false;
  return true;
}

}  // namespace engine
