#pragma once
// Authored values for synchronised fields: a template may set HPmax or Team like any other
// field. The value is stored as the spawn's full state would store it (no dirty bit, no hook),
// which is also safe on the loader's scratch copies that have no object yet.
#include "engine/content/FieldCodec.h"
#include "engine/net/NetCodec.h"
#include "engine/net/NetworkBehaviour.h"
#include "engine/net/Wire.h"

namespace engine {

template <class T>
struct FieldCodec<net::SyncVar<T>> {
  static const char* Name() { return FieldCodec<T>::Name(); }
  static bool Read(const nlohmann::json& value, net::SyncVar<T>& out, FieldContext& ctx) {
    T v{};
    if (!FieldCodec<T>::Read(value, v, ctx)) return false;
    net::NetWriter w;
    net::NetCodec<T>::Write(w, v);
    net::NetReader r(w.bytes());
    return out.ReadFull(r);
  }
};

}  // namespace engine
