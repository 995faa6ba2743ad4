#pragma once
// How an authored value in a scene or template file becomes a field of a component.
//
// FieldCodec<T>::Read checks the JSON value and stores it, or answers false after ctx.Fail says
// what was wrong. Authored forms:
//   bool, integers, floats       true, 3, 2.5 (an integer field refuses 2.5 and out-of-range numbers)
//   text                         "Axe"
//   Vec2, Vec3, Vec4             [x, y] ... [x, y, z, w]
//   Quat                         Euler degrees [x, y, z], or a quaternion {"x":..,"y":..,"z":..,"w":..}
//   Color                        [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA"
//   enums                        their number
//   lists                        [ ... ] of any of these
//   AnimationCurve               [[time, value], ...] or [{"time":..,"value":..,"in":..,"out":..}, ...]
//   Ref<GameObject>, Ref<T>      a path inside the same template or scene ("Body/Hand"; "" is the
//                                root of a template), or null; a component reference takes that
//                                object's first component of type T
//   Prefab                       another asset by name ("templates/items/Axe"), or null
// A game type gains an authored form by specialising FieldCodec for it.
//
// Only the forward declaration of nlohmann::json is needed here: the templates below hand the
// value to the helpers in detail, defined in FieldCodec.cpp. A Read that looks inside the value
// itself is declared in its header and defined in a .cpp that includes <nlohmann/json.hpp>.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class Component;
namespace content {
struct TemplateAsset;
}

// A template asset named by a field: what Instantiate makes copies of.
class Prefab {
 public:
  Prefab() = default;
  Prefab(std::string name, std::shared_ptr<const content::TemplateAsset> asset)
      : name_(std::move(name)), asset_(std::move(asset)) {}
  const std::string& name() const { return name_; }
  const std::shared_ptr<const content::TemplateAsset>& asset() const { return asset_; }
  explicit operator bool() const { return asset_ != nullptr; }
  bool operator==(const Prefab& other) const { return asset_ == other.asset_; }

 private:
  std::string name_;
  std::shared_ptr<const content::TemplateAsset> asset_;
};

class FieldContext {
 public:
  virtual ~FieldContext() = default;

  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  const std::string& error() const { return error_; }

  // A reference by path, checked (and, when building, set through `assign`) once every object of
  // the file exists. componentType is null for a reference to the object itself.
  virtual void DeferReference(std::string path, const std::type_info* componentType,
                              std::function<void(GameObject*)> assign) = 0;
  // Another asset by name; null with `error` set when it cannot be loaded.
  virtual Prefab LoadPrefab(const std::string& name, std::string& error) = 0;

 private:
  std::string error_;
};

// Each Read helper answers false after ctx.Fail says what was wrong.
namespace detail {
std::string JsonKind(const nlohmann::json& value);
bool ReadFloats(const nlohmann::json& value, float* out, size_t count, FieldContext& ctx, const char* what);
// An integer in [min, max]. `out` is its 64-bit pattern, so T(out) is the value for any integer T.
bool ReadInteger(const nlohmann::json& value, int64_t min, uint64_t max, uint64_t& out, FieldContext& ctx);
// A finite number no larger in size than `max`.
bool ReadNumber(const nlohmann::json& value, double max, double& out, FieldContext& ctx);
// A reference: a path, or null (`path` left empty).
bool ReadPath(const nlohmann::json& value, std::optional<std::string>& path, FieldContext& ctx);
// A list's length; ListItem(value, i) is its item i.
bool ReadListSize(const nlohmann::json& value, size_t& size, FieldContext& ctx);
const nlohmann::json& ListItem(const nlohmann::json& list, size_t i);
}  // namespace detail

template <class T, class Enable = void>
struct FieldCodec;  // no authored form: registering such a field fails to compile

template <>
struct FieldCodec<bool> {
  static const char* Name() { return "bool"; }
  static bool Read(const nlohmann::json& value, bool& out, FieldContext& ctx);
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static const char* Name() { return "integer"; }
  static bool Read(const nlohmann::json& value, T& out, FieldContext& ctx) {
    uint64_t bits = 0;
    if (!detail::ReadInteger(value, int64_t(std::numeric_limits<T>::min()), uint64_t(std::numeric_limits<T>::max()),
                             bits, ctx))
      return false;
    out = T(bits);
    return true;
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static const char* Name() { return "number"; }
  static bool Read(const nlohmann::json& value, T& out, FieldContext& ctx) {
    double v = 0;
    if (!detail::ReadNumber(value, double(std::numeric_limits<T>::max()), v, ctx)) return false;
    out = T(v);
    return true;
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static const char* Name() { return "enum"; }
  static bool Read(const nlohmann::json& value, T& out, FieldContext& ctx) {
    std::underlying_type_t<T> raw{};
    if (!FieldCodec<std::underlying_type_t<T>>::Read(value, raw, ctx)) return false;
    out = T(raw);
    return true;
  }
};

template <>
struct FieldCodec<std::string> {
  static const char* Name() { return "text"; }
  static bool Read(const nlohmann::json& value, std::string& out, FieldContext& ctx);
};

template <>
struct FieldCodec<Vec2> {
  static const char* Name() { return "vector2"; }
  static bool Read(const nlohmann::json& v, Vec2& out, FieldContext& ctx) {
    return detail::ReadFloats(v, &out.x, 2, ctx, "[x, y]");
  }
};
template <>
struct FieldCodec<Vec3> {
  static const char* Name() { return "vector3"; }
  static bool Read(const nlohmann::json& v, Vec3& out, FieldContext& ctx) {
    return detail::ReadFloats(v, &out.x, 3, ctx, "[x, y, z]");
  }
};
template <>
struct FieldCodec<Vec4> {
  static const char* Name() { return "vector4"; }
  static bool Read(const nlohmann::json& v, Vec4& out, FieldContext& ctx) {
    return detail::ReadFloats(v, &out.x, 4, ctx, "[x, y, z, w]");
  }
};

template <>
struct FieldCodec<Quat> {
  static const char* Name() { return "rotation"; }
  static bool Read(const nlohmann::json& value, Quat& out, FieldContext& ctx);
};

template <>
struct FieldCodec<Color> {
  static const char* Name() { return "colour"; }
  static bool Read(const nlohmann::json& value, Color& out, FieldContext& ctx);
};

template <>
struct FieldCodec<AnimationCurve> {
  static const char* Name() { return "curve"; }
  static bool Read(const nlohmann::json& value, AnimationCurve& out, FieldContext& ctx);
};

template <>
struct FieldCodec<Prefab> {
  static const char* Name() { return "asset"; }
  static bool Read(const nlohmann::json& value, Prefab& out, FieldContext& ctx);
};

template <class T>
struct FieldCodec<Ref<T>> {
  static const char* Name() { return "reference"; }
  static bool Read(const nlohmann::json& value, Ref<T>& out, FieldContext& ctx) {
    std::optional<std::string> path;
    if (!detail::ReadPath(value, path, ctx)) return false;
    if (!path) {
      out = {};
      return true;
    }
    if constexpr (std::is_same_v<T, GameObject>) {
      ctx.DeferReference(std::move(*path), nullptr, [&out](GameObject* o) { out = Ref<GameObject>(o); });
    } else {
      ctx.DeferReference(std::move(*path), &typeid(T), [&out](GameObject* o) { out = FindOn(o); });
    }
    return true;
  }

 private:
  static T* FindOn(GameObject* o);
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static const char* Name() { return "list"; }
  static bool Read(const nlohmann::json& value, std::vector<T>& out, FieldContext& ctx) {
    size_t size = 0;
    if (!detail::ReadListSize(value, size, ctx)) return false;
    // Sized first: a deferred reference keeps the address of its element.
    out.clear();
    out.resize(size);
    for (size_t i = 0; i < size; ++i)
      if (!FieldCodec<T>::Read(detail::ListItem(value, i), out[i], ctx))
        return ctx.Fail("item " + std::to_string(i) + ": " + ctx.error());
    return true;
  }
};

}  // namespace engine

#include "engine/core/GameObject.h"

template <class T>
T* engine::FieldCodec<engine::Ref<T>>::FindOn(GameObject* o) {
  return o ? o->GetComponent<T>() : nullptr;
}
