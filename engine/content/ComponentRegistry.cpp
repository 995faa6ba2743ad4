/*
 * Keeps one table of component classes and answers lookups in it by name, by C++ type and along a
 * class's chain of bases. Registration hands each description to Add, which owns it and indexes it
 * twice; the chain walks then go back to the same table for every base. Messages sent by name come
 * in through Dispatch, which joins the type lookup to the handler search.
 */
#include "engine/content/ComponentRegistry.h"

#include <cassert>
#include <cstdio>

namespace engine {

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry registry;
  return registry;
}

const ComponentClass& ComponentRegistry::Add(std::unique_ptr<ComponentClass> cls) {
  if (ComponentClass* existing = byName_.count(cls->name_) ? byName_[cls->name_] : nullptr) {
    // Two classes under one name would make authored files ambiguous; the first one stays.
    std::fprintf(stderr, "error: component class %s registered twice\n", cls->name_.c_str());
    assert(false && "component class registered twice");
    return *existing;
  }
  // The maps hold plain pointers to the heap object owned by classes_, so growth of that vector
  // leaves them valid. The reference is taken before the move empties cls.
  ComponentClass& added = *cls;
  byName_[added.name_] = &added;
  byType_.emplace(added.type_, &added);
  classes_.push_back(std::move(cls));
  return added;
}

const ComponentClass* ComponentRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

const ComponentClass* ComponentRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const ComponentClass*> ComponentRegistry::All() const {
  std::vector<const ComponentClass*> all;
  for (const auto& c : classes_) all.push_back(c.get());
  return all;
}

const ComponentClass* ComponentClass::base() const {
  // The root registers itself as its own base; without this test every walk up the chain would
  // loop forever.
  if (baseType_ == type_) return nullptr;
  return ComponentRegistry::Instance().Find(baseType_);
}

bool ComponentClass::IsA(const ComponentClass& other) const {
  for (const ComponentClass* c = this; c; c = c->base())
    if (c == &other) return true;
  return false;
}

// The most derived class is searched first, so its field hides a base field of the same name.
const FieldInfo* ComponentClass::FindField(std::string_view name) const {
  for (const ComponentClass* c = this; c; c = c->base())
    for (const FieldInfo& f : c->fields_)
      if (f.name == name) return &f;
  return nullptr;
}

const MessageHandler* ComponentClass::FindMessage(std::string_view name) const {
  for (const ComponentClass* c = this; c; c = c->base())
    if (auto it = c->messages_.find(name); it != c->messages_.end()) return &it->second;
  return nullptr;
}

// The root of every class chain, so a reference may ask for any component.
VANTOR_COMPONENT(Component, Component);

namespace {
// Messages by name reach the handlers each class registered (see engine/core/Message.h).
MessageDelivery Dispatch(Component& receiver, std::string_view method, const MessageArg& arg, std::string& className) {
  // The match is on the receiver's exact runtime type, so an unregistered subclass gets NoHandler
  // even if its base has one.
  const ComponentClass* cls = ComponentRegistry::Instance().Find(typeid(receiver));
  if (!cls) return MessageDelivery::NoHandler;
  const MessageHandler* handler = cls->FindMessage(method);
  if (!handler) return MessageDelivery::NoHandler;
  if (handler->call(receiver, arg)) return MessageDelivery::Delivered;
  // Set only for WrongArgument, and names the receiver's class even when a base supplied the
  // handler.
  className = cls->name();
  return MessageDelivery::WrongArgument;
}

[[maybe_unused]] const bool kDispatcherInstalled = (SetMessageDispatcher(&Dispatch), true);
}  // namespace

}  // namespace engine
