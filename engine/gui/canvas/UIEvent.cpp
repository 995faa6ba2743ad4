/*
 * Reads authored event actions from JSON and carries them out as messages to game objects.
 * ReadUIActions checks each entry and fills a UIAction, leaving object paths to be resolved later
 * through the field context. UIAction::Invoke then builds the one argument the action asks for and
 * sends it, looking up a component by class name at that moment if one is wanted.
 */
#include "engine/gui/canvas/UIEvent.h"

#include <nlohmann/json.hpp>
#include <typeindex>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Log.h"

namespace engine::ui {

namespace {

// The first live component of `object` whose class is `className` or derives from it.
Component* ComponentByClass(GameObject& object, const std::string& className) {
  const ComponentClass* wanted = ComponentRegistry::Instance().Find(className);
  if (!wanted) return nullptr;
  for (const auto& c : object.components()) {
    if (!c || !c->alive()) continue;
    // typeid on the dereferenced component gives its run-time class, so a derived component also
    // matches a wanted base class through IsA.
    const ComponentClass* cls = ComponentRegistry::Instance().Find(std::type_index(typeid(*c)));
    if (cls && cls->IsA(*wanted)) return c.get();
  }
  return nullptr;
}

}  // namespace

void UIAction::Invoke(const MessageArg& dynamic) const {
  GameObject* to = target.get();
  if (!to) {
    Log::Error("canvas action '" + method + "': its target is gone");
    return;
  }
  // Stays default-constructed for Argument::None, and also when the object to pass is gone or has
  // no matching live component; the message is sent all the same.
  MessageArg arg;
  switch (argument) {
    case Argument::None: break;
    case Argument::Int: arg = intValue; break;
    case Argument::Float: arg = floatValue; break;
    case Argument::Text: arg = textValue; break;
    case Argument::Bool: arg = boolValue; break;
    case Argument::Dynamic: arg = dynamic; break;
    case Argument::Object:
      if (GameObject* o = objectValue.get()) {
        if (objectComponent.empty()) arg = o;
        else if (Component* c = ComponentByClass(*o, objectComponent)) arg = c;
      }
      break;
  }
  to->SendMessage(method, arg, SendMode::RequireReceiver);
}

bool ReadUIActions(const nlohmann::json& value, std::vector<UIAction>& out, bool valueEvent, FieldContext& ctx) {
  if (!value.is_array()) return ctx.Fail("expected a list of actions, found " + detail::JsonKind(value));
  // Sized first: a deferred reference keeps the address of its element.
  out.clear();
  // This is the only resize. The callbacks given to DeferReference below hold a reference to an
  // element, and growing the vector later would move the elements away from under them.
  out.resize(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    const nlohmann::json& entry = value[i];
    UIAction& action = out[i];
    std::string where = "action " + std::to_string(i) + ": ";
    if (!entry.is_object()) return ctx.Fail(where + "expected {\"target\", \"method\"}, found " + detail::JsonKind(entry));
    // Unknown keys are errors, so a misspelt "argument" is reported instead of being taken as no
    // argument.
    for (const auto& [key, v] : entry.items())
      if (key != "target" && key != "method" && key != "argument") return ctx.Fail(where + "unknown key '" + key + "'");
    auto target = entry.find("target");
    if (target == entry.end() || !target->is_string()) return ctx.Fail(where + "expected a target path");
    auto method = entry.find("method");
    if (method == entry.end() || !method->is_string() || method->get<std::string>().empty())
      return ctx.Fail(where + "expected a method name");
    action.method = method->get<std::string>();
    ctx.DeferReference(target->get<std::string>(), nullptr, [&action](GameObject* o) { action.target = Ref<GameObject>(o); });

    auto arg = entry.find("argument");
    // An explicit null counts the same as a missing argument: Argument::None stays.
    if (arg == entry.end() || arg->is_null()) continue;
    if (arg->is_boolean()) {
      action.argument = UIAction::Argument::Bool;
      action.boolValue = arg->get<bool>();
    } else if (arg->is_number_integer() || arg->is_number_unsigned()) {
      // Integers are tested before numbers in general, because is_number is true for both: 2
      // becomes an Int and 2.0 a Float. The codec's own error is repeated behind the action's
      // index.
      if (!FieldCodec<int>::Read(*arg, action.intValue, ctx)) return ctx.Fail(where + ctx.error());
      action.argument = UIAction::Argument::Int;
    } else if (arg->is_number()) {
      if (!FieldCodec<float>::Read(*arg, action.floatValue, ctx)) return ctx.Fail(where + ctx.error());
      action.argument = UIAction::Argument::Float;
    } else if (arg->is_string()) {
      action.argument = UIAction::Argument::Text;
      action.textValue = arg->get<std::string>();
    } else if (arg->is_object() && arg->contains("dynamic")) {
      // Only the exact form {"dynamic": true} passes; false or a second key is refused.
      if (arg->size() != 1 || !(*arg)["dynamic"].is_boolean() || !(*arg)["dynamic"].get<bool>())
        return ctx.Fail(where + "expected {\"dynamic\": true}");
      if (!valueEvent) return ctx.Fail(where + "this event carries no value to pass");
      action.argument = UIAction::Argument::Dynamic;
    } else if (arg->is_object() && arg->contains("object")) {
      for (const auto& [key, v] : arg->items())
        if (key != "object" && key != "component") return ctx.Fail(where + "unknown argument key '" + key + "'");
      const auto& path = (*arg)["object"];
      if (!path.is_string()) return ctx.Fail(where + "expected an object path");
      if (arg->contains("component")) {
        const auto& cls = (*arg)["component"];
        // The class must be registered by the time the list is read. Whether the object has such a
        // component is only found out in Invoke.
        if (!cls.is_string() || !ComponentRegistry::Instance().Find(cls.get<std::string>()))
          return ctx.Fail(where + "unknown component class " + cls.dump());
        action.objectComponent = cls.get<std::string>();
      }
      action.argument = UIAction::Argument::Object;
      // objectValue is filled when the deferred path is resolved, not when this function returns.
      ctx.DeferReference(path.get<std::string>(), nullptr, [&action](GameObject* o) { action.objectValue = Ref<GameObject>(o); });
    } else {
      return ctx.Fail(where + "unreadable argument " + arg->dump());
    }
  }
  return true;
}

}  // namespace engine::ui
