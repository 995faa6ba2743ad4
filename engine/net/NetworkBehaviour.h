#pragma once
// NetworkBehaviour: a component whose state and calls travel between server and clients.
//
// Synchronised fields are declared once, beside the class, in order; the n-th field of a
// class owns dirty bit 2^(n-1), and a derived class's fields continue after its base's:
//
//   class DamageManager : public engine::net::NetworkBehaviour {
//     SyncVar<int> HP{this, 100, &DamageManager::OnHPChanged};   // bit 1
//     SyncVar<int> HPmax{this, 100};                             // bit 2
//   };
//
// Rules a field keeps:
//  - Writing it (HP = 50) marks its bit only when the value changes.
//  - On a host (a server with its own client), the write runs the field's hook at once with
//    the new value, before storing it; a write from inside the hook does not run it again.
//  - The full state travels with the spawn and runs no hooks. After that, the server sends
//    each send interval a delta: the mask of changed fields and their values; on a client a
//    hooked field's new value goes to its hook instead of being stored (the hook stores it).
//
// Commands and calls are member functions registered in Describe (see ClassBuilder) and
// invoked through Cmd<>, Rpc<> and Target<>:
//   Cmd<&Car::CmdSteer>(0.5f)   on the server or the host's client: runs at once; on a client:
//                               sent to the server, which runs it only if this client owns the object
//   Rpc<&Car::RpcHorn>()        server only: runs on every ready client that has the object (in a
//                               level that shows each client what is near, those near it), and on
//                               the host's own client
//   RpcTo<&Car::RpcHorn>(c)     server only: runs on connection c's client, if it has the object
//   Target<&Car::TargetFuel>(3) server only: runs on the owner's client (at once when that is the host)
//
// Every command and call travels reliably, in order, on channel 0, unless the class's header
// says otherwise beside the call, after the class:
//   template <> inline constexpr engine::net::Delivery engine::net::kDeliveryOf<&Car::RpcSpeed> =
//       engine::net::Delivery::Latest;
//
// A server runs a client's commands at most as often as their family allows (a token bucket
// per connection and family, see CommandRate); a command says which family it is in beside it
// in the same way, and one that says nothing is in the shared "command" family:
//   template <> inline constexpr engine::net::CommandRate engine::net::kRateOf<&Car::CmdHonk> = {"horn", 2, 4};
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/net/CommandRate.h"
#include "engine/net/NetCodec.h"
#include "engine/net/Wire.h"

namespace engine::net {

class NetworkIdentity;
class NetworkBehaviour;
class NetworkSystem;
template <class T>
class SyncVar;

enum class NetMethodKind { Command = 0, ClientRpc = 1, TargetRpc = 2 };

// How a command or call travels.
enum class Delivery {
  Reliable,  // channel 0, reliable and ordered: every call arrives, in the order made
  Latest,    // calls on all clients only: per send interval just the newest arguments of each
             // object, on channel 1 (unreliable, sequenced); a pose, which a newer one replaces
};
// A call's delivery, declared in its class's header (see above); Reliable unless it says so.
template <auto Method>
inline constexpr Delivery kDeliveryOf = Delivery::Reliable;

struct NetMethod {
  uint32_t id = 0;  // a hash of "Class.Method", the same in every build of the game
  std::string name;
  std::string className;
  NetMethodKind kind = NetMethodKind::Command;
  bool coalesce = false;  // Delivery::Latest: only the newest call per send interval matters
  CommandRate rate;       // commands: how often a client may send it (kRateOf)
  // Reads the arguments and calls; false when they are malformed or the component is of
  // another class (nothing was called).
  std::function<bool(Component&, NetReader&)> invoke;
};

class NetMethods {
 public:
  static NetMethods& Instance();
  const NetMethod* Find(uint32_t id) const;
  const NetMethod& Add(NetMethod method);
  const std::vector<std::unique_ptr<NetMethod>>& all() const { return methods_; }

 private:
  std::vector<std::unique_ptr<NetMethod>> methods_;
};

template <auto Method>
struct NetMethodSlot {
  static inline const NetMethod* method = nullptr;
};

namespace detail {
uint32_t HashName(std::string_view text);

template <class M>
struct MemberTraits;
template <class C, class... P>
struct MemberTraits<void (C::*)(P...)> {
  using Class = C;
  using Args = std::tuple<std::decay_t<P>...>;
};

// Each argument in the wire form of the parameter it fills (a Vec3 passed for a WirePosition
// goes quantised, a 1 passed for a float goes as a float), as the receiver reads them.
template <auto Method, class... P>
void WriteArgs(NetWriter& w, const P&... args) {
  using Params = typename MemberTraits<decltype(Method)>::Args;
  static_assert(sizeof...(P) == std::tuple_size_v<Params>, "a call takes exactly its parameters");
  [&]<size_t... I>(std::index_sequence<I...>) {
    (NetCodec<std::tuple_element_t<I, Params>>::Write(w, std::tuple_element_t<I, Params>(args)), ...);
  }(std::index_sequence_for<P...>{});
}
}  // namespace detail

class SyncVarBase {
 public:
  SyncVarBase(const SyncVarBase&) = delete;
  SyncVarBase& operator=(const SyncVarBase&) = delete;
  int index() const { return index_; }
  uint64_t bit() const { return uint64_t(1) << (index_ - 1); }
  virtual void Write(NetWriter& w) const = 0;
  virtual bool ReadFull(NetReader& r) = 0;
  virtual bool ReadDelta(NetReader& r) = 0;

 protected:
  explicit SyncVarBase(NetworkBehaviour* owner);
  virtual ~SyncVarBase() = default;
  NetworkBehaviour* owner_;
  int index_;
};

class NetworkBehaviour : public Component {
 public:
  // So a networked class declares its fields as plain SyncVar<int>.
  template <class T>
  using SyncVar = ::engine::net::SyncVar<T>;

  NetworkBehaviour() = default;

  NetworkIdentity* identity() const;
  uint32_t netId() const;
  bool isServer() const;
  bool isClient() const;
  bool isLocalPlayer() const;
  // This device owns the object: the server for unowned ones, the owner's client otherwise.
  bool hasAuthority() const;

  // Called once the object is spawned: on the server, on every client (the host's too), and on
  // the client that owns it as its player.
  virtual void OnStartServer() {}
  virtual void OnStartClient() {}
  virtual void OnStartLocalPlayer() {}

  uint64_t syncVarDirtyBits() const { return dirtyBits_; }
  const std::vector<SyncVarBase*>& syncVars() const { return syncVars_; }
  int componentIndex() const { return componentIndex_; }

  template <auto Method, class... A>
  void Cmd(A&&... args) {
    static_assert(std::is_member_function_pointer_v<decltype(Method)>);
    using C = typename detail::MemberTraits<decltype(Method)>::Class;
    if (RunsCommandLocally()) {
      (static_cast<C*>(this)->*Method)(std::forward<A>(args)...);
      return;
    }
    NetWriter w;
    detail::WriteArgs<Method>(w, args...);
    SendCommand(NetMethodSlot<Method>::method, w);
  }

  template <auto Method, class... A>
  void Rpc(A&&... args) {
    using C = typename detail::MemberTraits<decltype(Method)>::Class;
    NetWriter w;
    detail::WriteArgs<Method>(w, args...);
    if (!SendRpc(NetMethodSlot<Method>::method, w, -1)) return;
    if (LocalClientActive()) (static_cast<C*>(this)->*Method)(std::forward<A>(args)...);
  }

  // As Rpc, but not to the client of connection `exceptConnection` (a relay back to everyone but
  // the sender); with 0, the host's own client does not run it either.
  template <auto Method, class... A>
  void RpcExcept(int exceptConnection, A&&... args) {
    using C = typename detail::MemberTraits<decltype(Method)>::Class;
    NetWriter w;
    detail::WriteArgs<Method>(w, args...);
    if (!SendRpc(NetMethodSlot<Method>::method, w, -1, exceptConnection)) return;
    if (exceptConnection != 0 && LocalClientActive()) (static_cast<C*>(this)->*Method)(std::forward<A>(args)...);
  }

  // Server only: runs on the client of one connection (at once when that is the host's own, 0),
  // whether or not that client has this object's owner.
  template <auto Method, class... A>
  void RpcTo(int connection, A&&... args) {
    using C = typename detail::MemberTraits<decltype(Method)>::Class;
    if (!isServerNow()) return LogCallRefused(NetMethodSlot<Method>::method);
    if (connection == 0) {
      if (LocalClientActive()) (static_cast<C*>(this)->*Method)(std::forward<A>(args)...);
      return;
    }
    NetWriter w;
    detail::WriteArgs<Method>(w, args...);
    SendRpc(NetMethodSlot<Method>::method, w, connection);
  }

  template <auto Method, class... A>
  void Target(A&&... args) {
    using C = typename detail::MemberTraits<decltype(Method)>::Class;
    if (!isServerNow()) return LogCallRefused(NetMethodSlot<Method>::method);
    if (OwnerIsLocal()) {
      (static_cast<C*>(this)->*Method)(std::forward<A>(args)...);
      return;
    }
    NetWriter w;
    detail::WriteArgs<Method>(w, args...);
    SendRpc(NetMethodSlot<Method>::method, w, OwnerConnection());
  }

  // The wire form of this component's fields: all of them, or those of the mask.
  void WriteFull(NetWriter& w) const;
  void WriteDelta(NetWriter& w, uint64_t mask) const;
  bool ReadFull(NetReader& r);
  bool ReadDelta(NetReader& r);
  void ClearDirtyBits() { dirtyBits_ = 0; }

 protected:
  // A host's field writes run their hooks at once.
  bool HostRunsHooks() const;
  // For a behaviour whose fields only show how a thing looks (the way a character's head is
  // turned): in a level that shows each client what is near, a far client gets their changes
  // less often, as it gets poses, always the newest values, and before any later call of the
  // object. Call it in the constructor.
  void PaceFieldsByDistance() { pacedFields_ = true; }

 private:
  friend class SyncVarBase;
  template <class T>
  friend class ::engine::net::SyncVar;
  friend class NetworkIdentity;
  friend class NetworkSystem;

  void SetDirtyBit(uint64_t bit);
  bool RunsCommandLocally() const;
  bool LocalClientActive() const;
  bool isServerNow() const;
  bool OwnerIsLocal() const;
  int OwnerConnection() const;
  void SendCommand(const NetMethod* method, const NetWriter& args);
  bool SendRpc(const NetMethod* method, const NetWriter& args, int onlyConnection, int exceptConnection = -1);
  void LogCallRefused(const NetMethod* method) const;

  std::vector<SyncVarBase*> syncVars_;  // declaration order, base class first
  uint64_t dirtyBits_ = 0;
  int componentIndex_ = -1;
  bool pacedFields_ = false;
  Ref<NetworkIdentity> identity_;
};

template <class T>
class SyncVar : public SyncVarBase {
  static constexpr bool kIsRef = std::is_same_v<T, Ref<GameObject>>;

 public:
  explicit SyncVar(NetworkBehaviour* owner, T initial = T{}) : SyncVarBase(owner), value_(std::move(initial)) {}
  template <class O, class H>
    requires std::is_member_function_pointer_v<H>
  SyncVar(O* owner, T initial, H hook) : SyncVarBase(owner), value_(std::move(initial)) {
    hook_ = [owner, hook](const T& v) { (owner->*hook)(v); };
  }

  const T& get() const {
    Resolve();
    return value_;
  }
  operator const T&() const { return get(); }
  const T* operator->() const { return &get(); }
  SyncVar& operator=(const T& v) {
    Set(v);
    return *this;
  }
  void Set(const T& v) {
    if (get() == v) return;  // unchanged: no hook, no bit, as on the clients
    if (hook_ && !inHook_ && owner_->HostRunsHooks()) {
      inHook_ = true;
      storedInHook_ = false;
      hook_(v);
      inHook_ = false;
      if (storedInHook_) return;  // the hook stored what it wanted (a clamped value, say)
    }
    Store(v);
    if (inHook_) storedInHook_ = true;
  }

  void Write(NetWriter& w) const override {
    if constexpr (kIsRef)
      w.WriteUint(value_ ? NetIdOf(value_.get()) : netId_);
    else
      NetCodec<T>::Write(w, value_);
  }
  bool ReadFull(NetReader& r) override {
    T v{};
    if (!Read(r, v)) return false;
    value_ = std::move(v);
    return true;
  }
  bool ReadDelta(NetReader& r) override {
    T v{};
    if (!Read(r, v)) return false;
    if (hook_) {
      inHook_ = true;
      hook_(v);
      inHook_ = false;
    } else {
      value_ = std::move(v);
    }
    return true;
  }

 private:
  friend class NetworkBehaviour;
  void Store(const T& v) {
    value_ = v;
    if constexpr (kIsRef) netId_ = NetIdOf(v.get());
    owner_->SetDirtyBit(bit());
  }
  bool Read(NetReader& r, T& v) {
    if constexpr (kIsRef) {
      // Kept as a network ID too: an object that spawns here later (a late joiner's burst
      // comes in ID order) is found when the field is next read.
      netId_ = r.ReadUint();
      v = netId_ ? Ref<GameObject>(FindSpawned(owner_->world(), netId_)) : Ref<GameObject>();
      return r.ok();
    } else {
      return NetCodec<T>::Read(r, v);
    }
  }
  void Resolve() const {
    if constexpr (kIsRef)
      if (!value_ && netId_) value_ = Ref<GameObject>(FindSpawned(owner_->world(), netId_));
  }

  mutable T value_;
  uint32_t netId_ = 0;  // a reference's network ID
  std::function<void(const T&)> hook_;
  bool inHook_ = false;
  bool storedInHook_ = false;
};

}  // namespace engine::net

// --- ClassBuilder's network registrations -------------------------------------------------------

namespace engine {

template <class T>
template <auto Method>
ClassBuilder<T>& ClassBuilder<T>::AddNetMethod(std::string name, int kind) {
  constexpr bool latest = net::kDeliveryOf<Method> == net::Delivery::Latest;
  using Traits = net::detail::MemberTraits<decltype(Method)>;
  using Args = typename Traits::Args;
  using C = typename Traits::Class;
  net::NetMethod method;
  method.className = cls_.name();
  method.name = std::move(name);
  method.id = net::detail::HashName(method.className + "." + method.name);
  method.kind = net::NetMethodKind(kind);
  method.coalesce = latest;
  method.rate = net::kRateOf<Method>;
  method.invoke = [](Component& c, net::NetReader& r) {
    C* self = dynamic_cast<C*>(&c);
    if (!self) return false;
    Args args;
    bool ok = std::apply([&](auto&... a) { return (net::NetCodec<std::decay_t<decltype(a)>>::Read(r, a) && ... && true); },
                         args);
    if (!ok || !r.ok() || !r.AtEnd()) return false;
    std::apply([&](auto&... a) { (self->*Method)(a...); }, args);
    return true;
  };
  net::NetMethodSlot<Method>::method = &net::NetMethods::Instance().Add(std::move(method));
  return *this;
}

template <class T>
template <auto Method>
ClassBuilder<T>& ClassBuilder<T>::Command(std::string name) {
  static_assert(net::kDeliveryOf<Method> == net::Delivery::Reliable, "commands travel reliably");
  return AddNetMethod<Method>(std::move(name), int(net::NetMethodKind::Command));
}
template <class T>
template <auto Method>
ClassBuilder<T>& ClassBuilder<T>::ClientRpc(std::string name) {
  return AddNetMethod<Method>(std::move(name), int(net::NetMethodKind::ClientRpc));
}
template <class T>
template <auto Method>
ClassBuilder<T>& ClassBuilder<T>::TargetRpc(std::string name) {
  static_assert(net::kDeliveryOf<Method> == net::Delivery::Reliable, "calls on the owner travel reliably");
  return AddNetMethod<Method>(std::move(name), int(net::NetMethodKind::TargetRpc));
}

}  // namespace engine
