#pragma once
// Object and Ref<T>: what "absent" means throughout the game.
//
// Every scene object and component is an Object with a shared lifetime record. A Ref<T> is a
// weak handle to one: it tests false from the moment its target is destroyed (at the end of
// the frame a Destroy named, or at once when a scene unloads). Game code keeps Refs, never
// raw pointers, across frames; a raw pointer taken from a Ref is good until the frame ends.
#include <cassert>
#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

namespace detail {
struct Lifetime {
  bool alive = true;
};
}  // namespace detail

class Object {
 public:
  Object() : lifetime_(std::make_shared<detail::Lifetime>()) {}
  virtual ~Object() { lifetime_->alive = false; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::shared_ptr<detail::Lifetime>& lifetime() const { return lifetime_; }
  bool alive() const { return lifetime_->alive; }

 private:
  friend class World;
  std::shared_ptr<detail::Lifetime> lifetime_;
  bool destroyQueued_ = false;
  double destroyDue_ = 0;
};

namespace detail {
// The Object behind a target: its base, or for an interface that an Object's class also
// implements (a Ref<ControlledCharacter>), the Object found across the class.
template <class T>
const Object* ObjectOf(const T* target) {
  if constexpr (std::is_base_of_v<Object, T>)
    return static_cast<const Object*>(target);
  else
    return dynamic_cast<const Object*>(target);
}
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : target_(target) {
    if (const Object* object = detail::ObjectOf(target)) lifetime_ = object->lifetime();
  }
  Ref(T& target) : Ref(&target) {}
  template <class U>
    requires std::convertible_to<U*, T*>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  // The target, or nullptr once it is destroyed.
  T* get() const { return lifetime_ && lifetime_->alive ? target_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* target = get();
    assert(target && "dereferenced an absent Ref");
    return target;
  }
  T& operator*() const { return *operator->(); }

  // Two absent Refs are equal, whatever they once pointed at.
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return static_cast<const void*>(detail::ObjectOf(get())) == static_cast<const void*>(detail::ObjectOf(other.get()));
  }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* other) const { return get() == other; }

  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }

  void Reset() {
    lifetime_.reset();
    target_ = nullptr;
  }

 private:
  std::shared_ptr<detail::Lifetime> lifetime_;
  T* target_ = nullptr;
};

}  // namespace engine
