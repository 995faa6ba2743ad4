/*
 * Implements the registry of network methods and the non-template half of networked components:
 * who is server or owner, sending calls, and packing fields. Registered methods are found again by
 * a hash of their name, while each field enrols itself with its component as it is constructed,
 * which fixes its dirty bit and its place on the wire. A changed field sets a bit here and queues
 * the object with the NetworkSystem; full and delta writers and readers then walk the same field
 * list, so both ends must declare identical fields in identical order.
 */
#include "engine/net/NetworkBehaviour.h"

#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"

namespace engine::net {

NetMethods& NetMethods::Instance() {
  static NetMethods methods;
  return methods;
}

const NetMethod* NetMethods::Find(uint32_t id) const {
  for (const auto& m : methods_)
    if (m->id == id) return m.get();
  return nullptr;
}

const NetMethod& NetMethods::Add(NetMethod method) {
  if (const NetMethod* existing = Find(method.id)) {
    // Two names with one hash would make calls ambiguous; the first stays and the build is wrong.
    std::fprintf(stderr, "error: network method %s.%s collides with %s.%s\n", method.className.c_str(),
                 method.name.c_str(), existing->className.c_str(), existing->name.c_str());
    return *existing;
  }
  // Each method gets its own allocation because NetMethodSlot keeps its address, which must
  // survive the vector growing.
  methods_.push_back(std::make_unique<NetMethod>(std::move(method)));
  return *methods_.back();
}

namespace detail {
// 32-bit FNV-1a. The cast to uint8_t keeps the result equal whether char is signed or not, so both
// ends agree on IDs.
uint32_t HashName(std::string_view text) {
  uint32_t h = 2166136261u;
  for (char c : text) {
    h ^= uint8_t(c);
    h *= 16777619u;
  }
  return h;
}
}  // namespace detail

// The index is taken after the push, so it starts at 1: the third field gets index 3 and bit 4.
SyncVarBase::SyncVarBase(NetworkBehaviour* owner) : owner_(owner) {
  owner->syncVars_.push_back(this);
  index_ = int(owner->syncVars_.size());
}

NetworkIdentity* NetworkBehaviour::identity() const {
  if (NetworkIdentity* known = identity_.get()) return known;
  return gameObject().GetComponentInParent<NetworkIdentity>();
}

uint32_t NetworkBehaviour::netId() const {
  NetworkIdentity* id = identity();
  return id ? id->netId() : 0;
}
bool NetworkBehaviour::isServer() const {
  NetworkIdentity* id = identity();
  return id && id->isServer();
}
bool NetworkBehaviour::isClient() const {
  NetworkIdentity* id = identity();
  return id && id->isClient();
}
bool NetworkBehaviour::isLocalPlayer() const {
  NetworkIdentity* id = identity();
  return id && id->isLocalPlayer();
}
bool NetworkBehaviour::hasAuthority() const {
  NetworkIdentity* id = identity();
  return id && id->hasAuthority();
}

bool NetworkBehaviour::HostRunsHooks() const {
  NetworkSystem* system = world().GetSystem<NetworkSystem>();
  return system && system->localClientActive();
}

// The bit is kept even when the object is not yet spawned or this is not the server; only a
// spawned server object is queued for sending.
void NetworkBehaviour::SetDirtyBit(uint64_t bit) {
  dirtyBits_ |= bit;
  NetworkIdentity* id = identity();
  if (!id || !id->isServer() || !id->spawned()) return;
  if (NetworkSystem* system = world().GetSystem<NetworkSystem>()) system->MarkDirty(*id);
}

bool NetworkBehaviour::RunsCommandLocally() const {
  // Server code and the host's own client run commands at once.
  NetworkSystem* system = world().GetSystem<NetworkSystem>();
  return system && system->serverActive();
}

bool NetworkBehaviour::LocalClientActive() const {
  NetworkSystem* system = world().GetSystem<NetworkSystem>();
  return system && system->localClientActive();
}

bool NetworkBehaviour::isServerNow() const {
  NetworkSystem* system = world().GetSystem<NetworkSystem>();
  return system && system->serverActive();
}

// Connection 0 is the host's own client, so Target can call the method directly instead of sending
// it.
bool NetworkBehaviour::OwnerIsLocal() const {
  NetworkIdentity* id = identity();
  return id && id->connectionToClient() == 0 && LocalClientActive();
}

int NetworkBehaviour::OwnerConnection() const {
  NetworkIdentity* id = identity();
  return id ? id->connectionToClient() : -1;
}

void NetworkBehaviour::SendCommand(const NetMethod* method, const NetWriter& args) {
  NetworkSystem* system = world().GetSystem<NetworkSystem>();
  if (!method) {
    world().log().WriteError("A command of " + name() + " is not registered");
    return;
  }
  if (system) system->SendCommand(*this, *method, args);
}

bool NetworkBehaviour::SendRpc(const NetMethod* method, const NetWriter& args, int onlyConnection,
                               int exceptConnection) {
  if (!method) {
    world().log().WriteError("A call of " + name() + " is not registered");
    return false;
  }
  NetworkSystem* system = world().GetSystem<NetworkSystem>();
  if (!system || !system->serverActive()) {
    LogCallRefused(method);
    return false;
  }
  // A negative connection means everyone, which a TargetRpc must not reach, so an object without
  // an owning connection sends nothing.
  if (onlyConnection < 0 && method->kind == NetMethodKind::TargetRpc) return false;
  if (onlyConnection >= 0 || method->kind != NetMethodKind::TargetRpc) system->SendCall(*this, *method, args, onlyConnection, exceptConnection);
  return true;
}

void NetworkBehaviour::LogCallRefused(const NetMethod* method) const {
  world().log().Write("Call " + (method ? method->name : std::string("?")) + " on " + name() +
                      " refused: only a server makes calls");
}

// No mask or count is written, so the reader relies wholly on field order.
void NetworkBehaviour::WriteFull(NetWriter& w) const {
  for (const SyncVarBase* v : syncVars_) v->Write(w);
}

void NetworkBehaviour::WriteDelta(NetWriter& w, uint64_t mask) const {
  w.WriteVarUint(mask);
  for (const SyncVarBase* v : syncVars_)
    if (mask & v->bit()) v->Write(w);
}

bool NetworkBehaviour::ReadFull(NetReader& r) {
  for (SyncVarBase* v : syncVars_)
    if (!v->ReadFull(r)) return false;
  return r.ok();
}

bool NetworkBehaviour::ReadDelta(NetReader& r) {
  uint64_t mask = r.ReadVarUint();
  if (!r.ok()) return false;
  // Three fields give (1 << 3) - 1 = 7, so a mask of 8 is refused. With 64 fields the shift would
  // be undefined, hence the separate all-ones case.
  uint64_t known = syncVars_.size() >= 64 ? ~uint64_t(0) : (uint64_t(1) << syncVars_.size()) - 1;
  if (mask & ~known) return false;
  // Applied in field order; a malformed delta closes the connection, so a half-read one never lingers.
  for (SyncVarBase* v : syncVars_)
    if (mask & v->bit()) {
      // This may run the field's hook, which still sees the old values of later fields in the same
      // delta.
      if (!v->ReadDelta(r)) return false;
    }
  return r.ok() && r.AtEnd();
}

VANTOR_COMPONENT(NetworkBehaviour, engine::Component);

}  // namespace engine::net
