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
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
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

namespace detail {
std::string JsonKind(const nlohmann::json& value);
bool ReadFloats(const nlohmann::json& value, float* out, size_t count, FieldContext& ctx, const char* what);
}  // namespace detail

template <class T, class Enable = void>
struct FieldCodec;  // no authored form: registering such a field fails to compile

template <>
struct FieldCodec<bool> {
  static const char* Name() { return "bool"; }
  static bool Read(const nlohmann::json& value, bool& out, FieldContext& ctx) {
    if (!value.is_boolean()) return ctx.Fail("expected true or false, found " + detail::JsonKind(value));
    out = value.get<bool>();
    return true;
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static const char* Name() { return "integer"; }
  static bool Read(const nlohmann::json& value, T& out, FieldContext& ctx) {
    if (value.is_number_integer() || value.is_number_unsigned()) {
      if (value.is_number_unsigned()) {
        auto v = value.get<uint64_t>();
        if (v > uint64_t(std::numeric_limits<T>::max())) return ctx.Fail("integer out of range");
        out = T(v);
        return true;
      }
      auto v = value.get<int64_t>();
      if (v < int64_t(std::numeric_limits<T>::min()) ||
          (v > 0 && uint64_t(v) > uint64_t(std::numeric_limits<T>::max())))
        return ctx.Fail("integer out of range");
      out = T(v);
      return true;
    }
    if (value.is_number_float()) return ctx.Fail("expected an integer, found " + value.dump());
    return ctx.Fail("expected an integer, found " + detail::JsonKind(value));
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static const char* Name() { return "number"; }
  static bool Read(const nlohmann::json& value, T& out, FieldContext& ctx) {
    if (!value.is_number()) return ctx.Fail("expected a number, found " + detail::JsonKind(value));
    double v = value.get<double>();
    if (!std::isfinite(v) || std::abs(v) > double(std::numeric_limits<T>::max()))
      return ctx.Fail("expected a finite number within range");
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
  static bool Read(const nlohmann::json& value, std::string& out, FieldContext& ctx) {
    if (!value.is_string()) return ctx.Fail("expected a text, found " + detail::JsonKind(value));
    out = value.get<std::string>();
    return true;
  }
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
  static bool Read(const nlohmann::json& value, Prefab& out, FieldContext& ctx) {
    if (value.is_null()) {
      out = {};
      return true;
    }
    if (!value.is_string()) return ctx.Fail("expected an asset name, found " + detail::JsonKind(value));
    std::string error;
    out = ctx.LoadPrefab(value.get<std::string>(), error);
    if (!out) return ctx.Fail(error);
    return true;
  }
};

template <class T>
struct FieldCodec<Ref<T>> {
  static const char* Name() { return "reference"; }
  static bool Read(const nlohmann::json& value, Ref<T>& out, FieldContext& ctx) {
    if (value.is_null()) {
      out = {};
      return true;
    }
    if (!value.is_string()) return ctx.Fail("expected a path or null, found " + detail::JsonKind(value));
    if constexpr (std::is_same_v<T, GameObject>) {
      ctx.DeferReference(value.get<std::string>(), nullptr, [&out](GameObject* o) { out = Ref<GameObject>(o); });
    } else {
      ctx.DeferReference(value.get<std::string>(), &typeid(T), [&out](GameObject* o) { out = FindOn(o); });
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
    if (!value.is_array()) return ctx.Fail("expected a list, found " + detail::JsonKind(value));
    // Sized first: a deferred reference keeps the address of its element.
    out.clear();
    out.resize(value.size());
    for (size_t i = 0; i < value.size(); ++i)
      if (!FieldCodec<T>::Read(value[i], out[i], ctx)) return ctx.Fail("item " + std::to_string(i) + ": " + ctx.error());
    return true;
  }
};

}  // namespace engine

#include "engine/core/GameObject.h"

template <class T>
T* engine::FieldCodec<engine::Ref<T>>::FindOn(GameObject* o) {
  return o ? o->GetComponent<T>() : nullptr;
}
