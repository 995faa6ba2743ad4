/*
 * Passes a component's calls on to the object that owns it and, through that object, to the world
 * that runs callbacks, routines and invocations. Names, tags and messages go to the owner;
 * routines and invocations go to the world along with the component they belong to. The forwarding
 * calls dereference the owner, which GameObject::Attach sets, so they cannot be used from a
 * component's constructor.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }
const std::string& Component::name() const { return owner_->name(); }
const std::string& Component::tag() const { return owner_->tag(); }
bool Component::CompareTag(std::string_view tag) const { return owner_->CompareTag(tag); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Without a created component on an active object, just the flag changes.
  // GameObject::UpdateActiveInHierarchy reads it later: a created component disabled while its
  // object is inactive gets no RunEnable on activation.
  if (!created_ || destroying_ || owner_->destroying() || !owner_->activeInHierarchy()) return;
  if (enabled)
    world().RunEnable(*this);
  else
    world().RunDisable(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroying_ && owner_ && owner_->activeInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) { return world().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(RoutineHandle handle) { world().StopRoutine(handle); }
void Component::StopAllRoutines() { world().StopRoutines(*this); }

void Component::Invoke(std::string name, std::function<void()> fn, float delay) {
  world().AddInvoke(*this, std::move(name), std::move(fn), delay, 0);
}
void Component::InvokeRepeating(std::string name, std::function<void()> fn, float delay, float rate) {
  world().AddInvoke(*this, std::move(name), std::move(fn), delay, rate);
}
void Component::CancelInvoke() { world().CancelInvokes(*this, std::nullopt); }
void Component::CancelInvoke(std::string_view name) { world().CancelInvokes(*this, name); }
bool Component::IsInvoking(std::string_view name) const { return world().IsInvoking(*this, name); }

bool Component::SendMessage(std::string_view method, MessageArg arg, SendMode mode) const {
  return owner_->SendMessage(method, std::move(arg), mode);
}

}  // namespace engine
