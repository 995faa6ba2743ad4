#pragma once
// Messages by method name carry at most one argument. An argument that is a scene object or
// a component travels as an Object pointer, so a handler taking any pointer type along that
// object's class chain receives it.
#include <any>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Ref.h"

namespace engine {

namespace detail {
template <class D>
struct IsObjectRef : std::false_type {};
template <class U>
struct IsObjectRef<Ref<U>> : std::true_type {};
}  // namespace detail

class MessageArg {
 public:
  MessageArg() = default;
  template <class T>
    requires(!std::is_same_v<std::decay_t<T>, MessageArg>)
  MessageArg(T&& value) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*> ||
                  (std::is_array_v<std::remove_reference_t<T>> &&
                   std::is_same_v<std::remove_cv_t<std::remove_extent_t<std::remove_reference_t<T>>>, char>))
      value_ = std::string(value);  // a literal reaches a handler taking a text
    else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<D>>>)
      value_ = static_cast<Object*>(const_cast<std::remove_cv_t<std::remove_pointer_t<D>>*>(value));
    else if constexpr (detail::IsObjectRef<D>::value)
      value_ = static_cast<Object*>(value.get());
    else
      value_ = std::forward<T>(value);
  }

  bool empty() const { return !value_.has_value(); }

  // The argument as P, or nullptr when it holds something else.
  template <class P>
  const P* As() const {
    return std::any_cast<P>(&value_);
  }
  // The argument as an object pointer of class U; nullptr when absent or of another class.
  template <class U>
  U* AsObject() const {
    const Object* const* object = std::any_cast<Object*>(&value_);
    return object && *object ? dynamic_cast<U*>(const_cast<Object*>(*object)) : nullptr;
  }
  bool HoldsObject() const { return std::any_cast<Object*>(&value_) != nullptr; }

 private:
  std::any value_;
};

enum class SendMode { DontRequireReceiver, RequireReceiver };

class Component;

// How one component answers a message. The handlers are part of each class's registration, so
// the component registry (engine/content) installs the dispatcher during static start-up; the
// objects here only route. `className` names the receiver's class for the error line.
enum class MessageDelivery { NoHandler, Delivered, WrongArgument };
using MessageDispatcher = MessageDelivery (*)(Component& receiver, std::string_view method, const MessageArg& arg,
                                              std::string& className);
void SetMessageDispatcher(MessageDispatcher dispatcher);

}  // namespace engine
