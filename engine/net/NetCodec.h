#pragma once
// How a synchronised field or a command/call argument of type T travels (see Wire.h for the
// bytes). A game type gains a wire form by specialising NetCodec for it; an object reference
// travels as its network ID and reads back as absent where that object is not spawned.
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/net/Wire.h"

namespace engine {
class World;
}

namespace engine::net {

class NetworkIdentity;

// The spawned object with this network ID on the current device (or the given one), or nullptr.
GameObject* FindSpawned(uint32_t netId);
GameObject* FindSpawned(World& world, uint32_t netId);
// The network ID of an object (0 when it has no identity or is not spawned).
uint32_t NetIdOf(const GameObject* object);

template <class T, class Enable = void>
struct NetCodec;  // no wire form: a field or argument of this type does not compile

template <class T>
struct NetCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && (sizeof(T) <= 4)>> {
  static void Write(NetWriter& w, T v) {
    if constexpr (std::is_signed_v<T>)
      w.WriteInt(int32_t(v));
    else
      w.WriteUint(uint32_t(v));
  }
  static bool Read(NetReader& r, T& out) {
    if constexpr (std::is_signed_v<T>) {
      int32_t v = r.ReadInt();
      if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) r.Fail();
      out = T(v);
    } else {
      uint32_t v = r.ReadUint();
      if (v > std::numeric_limits<T>::max()) r.Fail();
      out = T(v);
    }
    return r.ok();
  }
};

template <>
struct NetCodec<uint64_t> {
  static void Write(NetWriter& w, uint64_t v) { w.WriteVarUint(v); }
  static bool Read(NetReader& r, uint64_t& out) { return out = r.ReadVarUint(), r.ok(); }
};

template <>
struct NetCodec<bool> {
  static void Write(NetWriter& w, bool v) { w.WriteBool(v); }
  static bool Read(NetReader& r, bool& out) { return out = r.ReadBool(), r.ok(); }
};

template <>
struct NetCodec<float> {
  static void Write(NetWriter& w, float v) { w.WriteFloat(v); }
  static bool Read(NetReader& r, float& out) { return out = r.ReadFloat(), r.ok(); }
};

// An enum travels as its underlying integer, refused when out of that type's range.
template <class E>
struct NetCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  using U = std::underlying_type_t<E>;
  static void Write(NetWriter& w, E v) { NetCodec<U>::Write(w, U(v)); }
  static bool Read(NetReader& r, E& out) {
    U raw{};
    if (!NetCodec<U>::Read(r, raw)) return false;
    out = E(raw);
    return true;
  }
};

template <>
struct NetCodec<std::string> {
  static void Write(NetWriter& w, const std::string& v) { w.WriteText(v); }
  static bool Read(NetReader& r, std::string& out) { return out = r.ReadText(), r.ok(); }
};

template <>
struct NetCodec<Vec3> {
  static void Write(NetWriter& w, Vec3 v) { w.WriteVec3(v); }
  static bool Read(NetReader& r, Vec3& out) { return out = r.ReadVec3(), r.ok(); }
};

template <>
struct NetCodec<Quat> {
  static void Write(NetWriter& w, Quat v) { w.WriteQuat(v); }
  static bool Read(NetReader& r, Quat& out) { return out = r.ReadQuat(), r.ok(); }
};

template <>
struct NetCodec<Ref<GameObject>> {
  static void Write(NetWriter& w, const Ref<GameObject>& v) { w.WriteUint(NetIdOf(v.get())); }
  static bool Read(NetReader& r, Ref<GameObject>& out) {
    uint32_t id = r.ReadUint();
    out = id ? Ref<GameObject>(FindSpawned(id)) : Ref<GameObject>();
    return r.ok();
  }
};

template <class T>
struct NetCodec<std::vector<T>> {
  static void Write(NetWriter& w, const std::vector<T>& v) {
    w.WriteUint(uint32_t(v.size()));
    for (const T& item : v) NetCodec<T>::Write(w, item);
  }
  static bool Read(NetReader& r, std::vector<T>& out) {
    size_t count = r.ReadCount();
    out.clear();
    for (size_t i = 0; i < count && r.ok(); ++i) {
      T item{};
      NetCodec<T>::Read(r, item);
      out.push_back(std::move(item));
    }
    return r.ok();
  }
};

}  // namespace engine::net
