#pragma once
// Component: the unit of game behaviour, attached to a scene object.
//
// The lifecycle, in the order the engine runs it (World::Step runs one frame):
//   OnCreate     inside the call that creates the component (AddComponent, Instantiate, a scene
//                load), once, when its object is first active in the hierarchy; an object made
//                inactive is created when it is first activated.
//   OnEnable     right after OnCreate, and each time the component becomes enabled and active.
//   OnStart      once, after the code that created the component has returned and before the
//                component's first physics step, update or late update: pending starts run at
//                the beginning of every phase below. Only an enabled, active component starts.
//   Each frame, for every started, enabled component of an active object, in creation order:
//     OnPhysicsStep  zero or more times, once per 0.02 s physics step due (Time::deltaTime()
//                    is the step inside it); routines waiting on PhysicsStep() resume after it
//     OnUpdate       then invocations due, then routines waiting on the next frame, seconds or
//                    a condition
//     OnLateUpdate
//     OnGui
//     routines waiting on FrameEnd() resume
//     destruction: objects and components whose Destroy fell due are destroyed (OnDisable
//     when enabled, then OnDestroy), and their Refs test false; then a pending scene load runs
//     (OnSceneLoaded reaches every component after the new scene's OnCreate and OnEnable).
//   OnDisable    when the component is disabled, its object deactivated, or before destruction.
//   OnDestroy    once, at destruction, for a component whose OnCreate ran.
//   OnQuit       to every component when the application quits, before everything is destroyed.
// Routines and repeating invocations end when their component is destroyed or its object is
// deactivated; disabling the component alone does not end them.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <string>
#include <string_view>

#include "engine/core/Message.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Scene;
class Collider;
struct Collision;
// What a component class's `static void Describe(ClassBuilder<T>& c)` fills in. Declared here so
// a component's header needs no more; defined in engine/content/ComponentRegistry.h, which the
// class's .cpp includes.
template <class T>
class ClassBuilder;

// The per-frame callbacks a class declares for itself; the frame skips a component for the
// phases its class leaves to Component's empty ones (most never update), so idle objects cost
// next to nothing.
enum Phase : uint8_t { kPhysicsPhase = 1, kUpdatePhase = 2, kLateUpdatePhase = 4, kGuiPhase = 8, kAllPhases = 15 };
template <class T>
constexpr uint8_t PhasesOf();

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  // Runs the routine at once up to its first wait; it then belongs to this component.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Calls `fn` after `delay` seconds of game time, or repeatedly every `rate` seconds after
  // that; a rate of 0 or less runs once. Named, so CancelInvoke(name) can stop it.
  void Invoke(std::string name, std::function<void()> fn, float delay);
  void InvokeRepeating(std::string name, std::function<void()> fn, float delay, float rate);
  void CancelInvoke();
  void CancelInvoke(std::string_view name);
  bool IsInvoking(std::string_view name) const;

  // Sends to every component of this component's object (see GameObject::SendMessage).
  bool SendMessage(std::string_view method, MessageArg arg = {},
                   SendMode mode = SendMode::DontRequireReceiver) const;

  // Lifecycle callbacks; see the order above.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnPhysicsStep() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnGui() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnQuit() {}
  virtual void OnSceneLoaded(Scene&) {}
  // Physics callbacks, raised by the physics backend during a physics step.
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter(const Collision&) {}

 private:
  friend class GameObject;
  friend class World;
  friend class ComponentRegistry;

  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;     // OnCreate ran
  bool started_ = false;     // OnStart ran
  bool startQueued_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool destroying_ = false;
  size_t slot_ = 0;  // index in the world's component list
  uint8_t phases_ = kAllPhases;
  mutable int routineCount_ = 0;  // running routines, so most components skip the search at destruction
  mutable int invokeCount_ = 0;
};

template <class T>
constexpr uint8_t PhasesOf() {
  uint8_t phases = 0;
  // &T::OnUpdate has type void (Component::*)() exactly when no class down to T declares it.
  auto declares = [](auto member) { return !std::is_same_v<decltype(member), void (Component::*)()>; };
  if constexpr (requires { &T::OnPhysicsStep; }) {
    if (declares(&T::OnPhysicsStep)) phases |= kPhysicsPhase;
  } else {
    phases |= kPhysicsPhase;  // not visible from here: assume it does
  }
  if constexpr (requires { &T::OnUpdate; }) {
    if (declares(&T::OnUpdate)) phases |= kUpdatePhase;
  } else {
    phases |= kUpdatePhase;
  }
  if constexpr (requires { &T::OnLateUpdate; }) {
    if (declares(&T::OnLateUpdate)) phases |= kLateUpdatePhase;
  } else {
    phases |= kLateUpdatePhase;
  }
  if constexpr (requires { &T::OnGui; }) {
    if (declares(&T::OnGui)) phases |= kGuiPhase;
  } else {
    phases |= kGuiPhase;
  }
  return phases;
}

}  // namespace engine
