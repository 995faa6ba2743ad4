#pragma once
// The component registry: one registration per component class, beside the class, giving its
// name, its base, its authored fields and the messages it answers. Scene loading, template
// instantiation and network spawning all read this one description.
//
//   // Ladder.cpp
//   void Ladder::Describe(engine::ClassBuilder<Ladder>& c) {
//     c.Field("ClimbSpeed", &Ladder::ClimbSpeed);
//     c.Message("OnHit", &Ladder::OnHit);
//   }
//   VANTOR_COMPONENT(Ladder, engine::Component);
//
// A handler takes no argument or one; a message's argument reaches it when it holds that type
// (numbers convert among int, float and double; objects by their class chain).
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"
#include "engine/core/Message.h"

namespace engine {

class ComponentRegistry;

struct MessageHandler {
  // Answers false when the argument does not suit the handler (nothing was called).
  std::function<bool(Component&, const MessageArg&)> call;
};

struct FieldInfo {
  std::string name;
  std::string typeName;
  std::function<bool(Component&, const nlohmann::json&, FieldContext&)> read;
};

class ComponentClass {
 public:
  const std::string& name() const { return name_; }
  std::type_index type() const { return type_; }
  const ComponentClass* base() const;
  bool abstract() const { return !factory_; }
  std::unique_ptr<Component> Create() const { return factory_ ? factory_() : nullptr; }
  // This class or one of its bases.
  bool IsA(const ComponentClass& other) const;
  // Looked up here, then along the bases.
  const FieldInfo* FindField(std::string_view name) const;
  const MessageHandler* FindMessage(std::string_view name) const;

 private:
  friend class ComponentRegistry;
  template <class T>
  friend class ClassBuilder;

  ComponentClass(std::string name, std::type_index type, std::type_index baseType)
      : name_(std::move(name)), type_(type), baseType_(baseType) {}

  std::string name_;
  std::type_index type_;
  std::type_index baseType_;  // the base's registration is found when first asked for
  std::function<std::unique_ptr<Component>()> factory_;
  std::vector<FieldInfo> fields_;
  std::map<std::string, MessageHandler, std::less<>> messages_;
};

namespace detail {
template <class D>
bool ConvertNumber(const MessageArg& arg, D& out) {
  if constexpr (std::is_arithmetic_v<D> && !std::is_same_v<D, bool>) {
    if (auto* v = arg.As<int>()) return out = D(*v), true;
    if (auto* v = arg.As<float>()) return out = D(*v), true;
    if (auto* v = arg.As<double>()) return out = D(*v), true;
  }
  return false;
}
}  // namespace detail

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ComponentClass& cls) : cls_(cls) {}

  template <class M>
  ClassBuilder& Field(std::string name, M T::*member) {
    FieldInfo field{name, FieldCodec<M>::Name(), nullptr};
    field.read = [member](Component& c, const nlohmann::json& value, FieldContext& ctx) {
      return FieldCodec<M>::Read(value, static_cast<T&>(c).*member, ctx);
    };
    cls_.fields_.push_back(std::move(field));
    return *this;
  }

  ClassBuilder& Message(std::string name, void (T::*fn)()) {
    cls_.messages_[std::move(name)] = {[fn](Component& c, const MessageArg&) {
      (static_cast<T&>(c).*fn)();
      return true;
    }};
    return *this;
  }

  // Network commands and calls (defined in engine/net/NetworkBehaviour.h):
  //   c.Command<&Car::CmdSteer>("CmdSteer");          runs on the server, sent by the owner
  //   c.ClientRpc<&Car::RpcHorn>("RpcHorn");          runs on every client, the host's too
  //   c.TargetRpc<&Car::TargetFuel>("TargetFuel");    runs on the owning client only
  // How each travels is declared beside it in its class's header (engine::net::kDeliveryOf).
  template <auto Method>
  ClassBuilder& Command(std::string name);
  template <auto Method>
  ClassBuilder& ClientRpc(std::string name);
  template <auto Method>
  ClassBuilder& TargetRpc(std::string name);

  template <class A>
  ClassBuilder& Message(std::string name, void (T::*fn)(A)) {
    using D = std::remove_cvref_t<A>;
    cls_.messages_[std::move(name)] = {[fn](Component& c, const MessageArg& arg) {
      T& self = static_cast<T&>(c);
      if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<D>>>) {
        using P = std::remove_cv_t<std::remove_pointer_t<D>>;
        if (!arg.empty() && !arg.HoldsObject()) return false;
        P* object = arg.AsObject<P>();
        if (!arg.empty() && !object && arg.AsObject<Object>()) return false;  // another class
        (self.*fn)(object);
        return true;
      } else if constexpr (detail::IsObjectRef<D>::value) {
        using P = std::remove_cv_t<std::remove_pointer_t<decltype(std::declval<D>().get())>>;
        if (!arg.empty() && !arg.HoldsObject()) return false;
        P* object = arg.AsObject<P>();
        if (!arg.empty() && !object && arg.AsObject<Object>()) return false;
        (self.*fn)(D(object));
        return true;
      } else {
        if (const D* value = arg.As<D>()) {
          (self.*fn)(*value);
          return true;
        }
        D converted{};
        if (!detail::ConvertNumber(arg, converted)) return false;
        (self.*fn)(converted);
        return true;
      }
    }};
    return *this;
  }

 private:
  ComponentClass& cls_;
  template <auto Method>
  ClassBuilder& AddNetMethod(std::string name, int kind);
};

class ComponentRegistry {
 public:
  // Program-wide: classes register during static start-up and the table is read-only after.
  static ComponentRegistry& Instance();

  template <class T, class Base>
  const ComponentClass& Register(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    static_assert(std::is_base_of_v<Base, T> || std::is_same_v<T, Component>);
    auto cls = std::unique_ptr<ComponentClass>(
        new ComponentClass(std::move(name), std::type_index(typeid(T)), std::type_index(typeid(Base))));
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      cls->factory_ = [] {
        auto made = std::make_unique<T>();
        static_cast<Component*>(made.get())->phases_ = PhasesOf<T>();
        return std::unique_ptr<Component>(std::move(made));
      };
    ClassBuilder<T> builder(*cls);
    // A class without a Describe of its own has only its base's fields and messages.
    if constexpr (requires { T::Describe(builder); }) T::Describe(builder);
    return Add(std::move(cls));
  }

  const ComponentClass* Find(std::string_view name) const;
  const ComponentClass* Find(std::type_index type) const;
  template <class T>
  const ComponentClass* Find() const {
    return Find(std::type_index(typeid(T)));
  }
  std::vector<const ComponentClass*> All() const;

 private:
  const ComponentClass& Add(std::unique_ptr<ComponentClass> cls);

  std::vector<std::unique_ptr<ComponentClass>> classes_;
  std::map<std::string, ComponentClass*, std::less<>> byName_;
  std::map<std::type_index, ComponentClass*> byType_;
};

}  // namespace engine

#define VANTOR_CONCAT_INNER(a, b) a##b
#define VANTOR_CONCAT(a, b) VANTOR_CONCAT_INNER(a, b)
// Registers a component class under its own name; put it in the class's .cpp file.
#define VANTOR_COMPONENT(Class, Base)                                                    \
  [[maybe_unused]] static const ::engine::ComponentClass& VANTOR_CONCAT(kRegistered_, __LINE__) = \
      ::engine::ComponentRegistry::Instance().Register<Class, Base>(#Class)
