/*
 * Turns authored JSON values into typed component fields, refusing what does not fit instead of
 * coercing it. The detail helpers check kind, count and range, and the FieldCodec readers build on
 * them or check for themselves. A refusal passes its message to ctx.Fail and returns that call's
 * result, so the first problem found ends the read.
 */
#include "engine/content/FieldCodec.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {

namespace detail {

// The phrases are worded to follow "found " in an error. Lists carry their length because a wrong
// count is a common reason for refusal, as in "found a list of 2" where three numbers were wanted.
std::string JsonKind(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a bool";
    case nlohmann::json::value_t::string: return "a text";
    case nlohmann::json::value_t::array: return "a list of " + std::to_string(value.size());
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::number_float: return "a number";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "an integer";
    default: return "something else";
  }
}

// count may be at most 4, the size of the local buffer, and out must have room for count floats.
bool ReadFloats(const nlohmann::json& value, float* out, size_t count, FieldContext& ctx, const char* what) {
  if (!value.is_array() || value.size() != count)
    return ctx.Fail(std::string("expected ") + what + ", found " + JsonKind(value));
  // Values gather here first, so [1, 2, "x"] fails on its third item without having changed out.
  float read[4];
  for (size_t i = 0; i < count; ++i) {
    if (!value[i].is_number()) return ctx.Fail(std::string("expected ") + what + " of numbers");
    double v = value[i].get<double>();
    // Tested while still a double: 1e39 is finite there but does not fit a float.
    if (!std::isfinite(v) || std::abs(v) > double(std::numeric_limits<float>::max()))
      return ctx.Fail("expected finite numbers within range");
    read[i] = float(v);
  }
  for (size_t i = 0; i < count; ++i) out[i] = read[i];
  return true;
}

// The result travels as raw 64 bits: -1 arrives in out as all ones, and the caller converts it
// back to its own signed type. min should be zero or below, since the unsigned branch compares
// only with max.
bool ReadInteger(const nlohmann::json& value, int64_t min, uint64_t max, uint64_t& out, FieldContext& ctx) {
  if (value.is_number_unsigned()) {
    auto v = value.get<uint64_t>();
    if (v > max) return ctx.Fail("integer out of range");
    out = v;
    return true;
  }
  // is_number_integer is also true for unsigned values, so the unsigned branch has to come first.
  // Parsed negatives land here, as do signed values set from code.
  if (value.is_number_integer()) {
    auto v = value.get<int64_t>();
    // v > 0 guards the cast, because a negative turned unsigned would exceed max. With min -128
    // and max 127, -5 passes while -200 and 200 fail.
    if (v < min || (v > 0 && uint64_t(v) > max)) return ctx.Fail("integer out of range");
    out = uint64_t(v);
    return true;
  }
  // Even a whole 3.0 is refused, and the value itself is printed to show why.
  if (value.is_number_float()) return ctx.Fail("expected an integer, found " + value.dump());
  return ctx.Fail("expected an integer, found " + JsonKind(value));
}

// Integers are accepted too. max bounds the magnitude on both sides of zero.
bool ReadNumber(const nlohmann::json& value, double max, double& out, FieldContext& ctx) {
  if (!value.is_number()) return ctx.Fail("expected a number, found " + JsonKind(value));
  double v = value.get<double>();
  if (!std::isfinite(v) || std::abs(v) > max) return ctx.Fail("expected a finite number within range");
  out = v;
  return true;
}

// Null gives an empty optional, which stays distinct from a path that is an empty string.
bool ReadPath(const nlohmann::json& value, std::optional<std::string>& path, FieldContext& ctx) {
  if (value.is_null()) {
    path.reset();
    return true;
  }
  if (!value.is_string()) return ctx.Fail("expected a path or null, found " + JsonKind(value));
  path = value.get<std::string>();
  return true;
}

bool ReadListSize(const nlohmann::json& value, size_t& size, FieldContext& ctx) {
  if (!value.is_array()) return ctx.Fail("expected a list, found " + JsonKind(value));
  size = value.size();
  return true;
}

// The index is not checked; i must be below the size ReadListSize gave for this list.
const nlohmann::json& ListItem(const nlohmann::json& list, size_t i) { return list[i]; }

}  // namespace detail

bool FieldCodec<bool>::Read(const nlohmann::json& value, bool& out, FieldContext& ctx) {
  if (!value.is_boolean()) return ctx.Fail("expected true or false, found " + detail::JsonKind(value));
  out = value.get<bool>();
  return true;
}

bool FieldCodec<std::string>::Read(const nlohmann::json& value, std::string& out, FieldContext& ctx) {
  if (!value.is_string()) return ctx.Fail("expected a text, found " + detail::JsonKind(value));
  out = value.get<std::string>();
  return true;
}

bool FieldCodec<Prefab>::Read(const nlohmann::json& value, Prefab& out, FieldContext& ctx) {
  if (value.is_null()) {
    out = {};
    return true;
  }
  if (!value.is_string()) return ctx.Fail("expected an asset name, found " + detail::JsonKind(value));
  std::string error;
  // out takes the load's result before it is tested, so a failed load also replaces the earlier
  // prefab.
  out = ctx.LoadPrefab(value.get<std::string>(), error);
  if (!out) return ctx.Fail(error);
  return true;
}

bool FieldCodec<Quat>::Read(const nlohmann::json& value, Quat& out, FieldContext& ctx) {
  if (value.is_object()) {
    float q[4];
    const char* names[] = {"x", "y", "z", "w"};
    for (int i = 0; i < 4; ++i) {
      auto it = value.find(names[i]);
      if (it == value.end() || !it->is_number()) return ctx.Fail("expected a quaternion {\"x\",\"y\",\"z\",\"w\"}");
      double v = it->get<double>();
      if (!std::isfinite(v) || std::abs(v) > double(std::numeric_limits<float>::max()))
        return ctx.Fail("expected a quaternion of finite numbers");
      q[i] = float(v);
    }
    // The constructor takes w first, while q is filled in x, y, z, w order.
    Quat read(q[3], q[0], q[1], q[2]);
    // A near-zero length has no direction to normalize. Other lengths are accepted and scaled, so
    // x, y, z of 0 with w of 2 becomes w of 1.
    if (!(glm::length(read) > 1e-6f)) return ctx.Fail("a quaternion must not be zero");
    out = glm::normalize(read);
    return true;
  }
  Vec3 euler;
  // Writes three floats starting at x, which relies on x, y and z lying next to each other in
  // Vec3.
  if (!detail::ReadFloats(value, &euler.x, 3, ctx, "Euler degrees [x, y, z]")) return false;
  out = math::Euler(euler);
  return true;
}

bool FieldCodec<Color>::Read(const nlohmann::json& value, Color& out, FieldContext& ctx) {
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
      return ctx.Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    float channels[4] = {0, 0, 0, 1};
    // i counts digits after the '#', two per channel. "#FF8000" gives 1, 128/255 and 0, and the
    // loop ends before alpha, which keeps its 1.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
      char digits[3] = {text[i + 1], text[i + 2], 0};
      char* end = nullptr;
      long v = std::strtol(digits, &end, 16);
      if (end != digits + 2) return ctx.Fail("a colour's digits must be hexadecimal");
      channels[i / 2] = float(v) / 255.f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
  }
  if (!value.is_array() || (value.size() != 3 && value.size() != 4))
    return ctx.Fail("expected a colour [r, g, b] or [r, g, b, a], found " + detail::JsonKind(value));
  // The size test above keeps the count within ReadFloats' limit of 4. With three items alpha
  // stays 1. Channels are not clamped, so 2.5 is kept as it is.
  float c[4] = {0, 0, 0, 1};
  if (!detail::ReadFloats(value, c, value.size(), ctx, value.size() == 3 ? "[r, g, b]" : "[r, g, b, a]")) return false;
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

bool FieldCodec<AnimationCurve>::Read(const nlohmann::json& value, AnimationCurve& out, FieldContext& ctx) {
  if (!value.is_array()) return ctx.Fail("expected a list of curve keys, found " + detail::JsonKind(value));
  std::vector<CurveKey> keys;
  for (const nlohmann::json& k : value) {
    CurveKey key;
    if (k.is_array()) {
      float tv[2];
      if (!detail::ReadFloats(k, tv, 2, ctx, "a key [time, value]")) return false;
      key.time = tv[0];
      key.value = tv[1];
    } else if (k.is_object()) {
      // A missing optional tangent counts as success and leaves the key's default; a missing
      // required number fails.
      auto number = [&](const char* name, float& into, bool required) {
        auto it = k.find(name);
        if (it == k.end()) return !required;
        if (!it->is_number()) return false;
        into = it->get<float>();
        return std::isfinite(into);
      };
      if (!number("time", key.time, true) || !number("value", key.value, true) || !number("in", key.inTangent, false) ||
          !number("out", key.outTangent, false))
        return ctx.Fail("a curve key needs numbers \"time\" and \"value\" (and optional \"in\", \"out\")");
    } else {
      return ctx.Fail("a curve key must be [time, value] or an object");
    }
    keys.push_back(key);
  }
  // Keys given as [time, value] get the slopes of a straight line between neighbours.
  bool anyTangent = false;
  // One "in" or "out" on any key turns the automatic slopes off for the whole curve, so authored
  // tangents are never overwritten.
  for (const nlohmann::json& k : value)
    if (k.is_object() && (k.contains("in") || k.contains("out"))) anyTangent = true;
  if (!anyTangent && keys.size() > 1) {
    // Passing the keys through AnimationCurve first means neighbours are taken in the curve's own
    // order, not the authored one.
    std::vector<CurveKey> sorted = AnimationCurve(keys).keys();
    for (size_t i = 0; i < sorted.size(); ++i) {
      auto slope = [&](size_t a, size_t b) {
        float dt = sorted[b].time - sorted[a].time;
        // Two keys at the same time would divide by zero, so their slope is 0.
        return dt != 0 ? (sorted[b].value - sorted[a].value) / dt : 0.f;
      };
      // For keys (0, 0), (2, 4), (3, 4) the middle one gets 2 coming in and 0 going out. The first
      // key's in and the last key's out have no neighbour and are left alone.
      if (i > 0) sorted[i].inTangent = slope(i - 1, i);
      if (i + 1 < sorted.size()) sorted[i].outTangent = slope(i, i + 1);
    }
    keys = sorted;
  }
  out = AnimationCurve(std::move(keys));
  return true;
}

}  // namespace engine
