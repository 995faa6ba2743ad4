/*
 * Generates the accessors of Vantor from VANTOR_HUB_MANAGERS, so a manager added to that list gets
 * its accessor and its Component instantiation here. Reads go through Entry, which turns a missing
 * world, hub or manager into nullptr.
 */
#include "game/core/Vantor.h"

#include "engine/core/World.h"
#include "game/hub/HubManagers.h"
#include "game/hub/HubSystem.h"
#include "game/net/NetworkSyncObject.h"

namespace game {

namespace {
template <class T>
T* Entry(engine::Ref<T> HubSystem::*entry) {
  HubSystem* hub = HubSystem::Find();
  return hub ? (hub->*entry).get() : nullptr;
}
}  // namespace

#define VANTOR_HUB_DEFINE_ACCESSOR(Class, accessor) \
  Class* Vantor::accessor() { return Entry(&HubSystem::accessor); }
VANTOR_HUB_MANAGERS(VANTOR_HUB_DEFINE_ACCESSOR)
#undef VANTOR_HUB_DEFINE_ACCESSOR

template <class T>
engine::Component* Vantor::Component(T* (*entry)()) {
  // The conversion to the base class needs the complete class, which the header only names.
  return entry();
}
// SendMessage and As call Component from other source files, where its body is not visible; they
// link against these instantiations.
#define VANTOR_HUB_INSTANTIATE(Class, accessor) template engine::Component* Vantor::Component<Class>(Class* (*)());
VANTOR_HUB_MANAGERS(VANTOR_HUB_INSTANTIATE)
#undef VANTOR_HUB_INSTANTIATE

std::string Vantor::GameKeyVersion() {
  HubSystem* hub = HubSystem::Find();
  return hub ? hub->GameKeyVersion : std::string();
}

NetworkSyncObject* Vantor::NetworkObject() { return engine::FindObjectOfType<NetworkSyncObject>(); }

}  // namespace game
