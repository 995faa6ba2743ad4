#pragma once
// What a button press or a finished edit does: the authored actions (messages by method name
// to objects of the same scene or template), then the listeners added in code.
//
// Authored form of a UIEvent field, a list of actions:
//   "onClick": [
//     {"target": "Menu", "method": "OpenPanel", "argument": "Settings"},
//     {"target": "Menu", "method": "Refresh"},                            no argument
//     {"target": "Creator", "method": "CreateCharacter",
//      "argument": {"object": "Panel/Name", "component": "InputField"}},  that component
//     {"target": "Connect", "method": "SetPort", "argument": {"dynamic": true}}
//   ]
// An argument is an integer, a number, a text, true/false, an object (or one of its components
// by class name), or, for an event that carries a value (an input field's text, a slider's
// value), that value. The target path is checked when the file loads.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/content/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Message.h"
#include "engine/core/Ref.h"

namespace engine::ui {

struct UIAction {
  enum class Argument { None, Int, Float, Text, Bool, Object, Dynamic };

  Ref<GameObject> target;
  std::string method;
  Argument argument = Argument::None;
  int intValue = 0;
  float floatValue = 0;
  std::string textValue;
  bool boolValue = false;
  Ref<GameObject> objectValue;
  std::string objectComponent;  // class name of the component passed; "" passes the object

  // Sends the message; `dynamic` is the event's own value for Argument::Dynamic. A target that
  // is gone, or that nobody on it answers, is logged and skipped.
  void Invoke(const MessageArg& dynamic) const;
};

// Reads an authored list of actions; `valueEvent` says whether {"dynamic": true} is allowed.
bool ReadUIActions(const nlohmann::json& value, std::vector<UIAction>& out, bool valueEvent, FieldContext& ctx);

template <class... A>
class UIEvent {
 public:
  using Listener = std::function<void(A...)>;

  std::vector<UIAction> actions;  // authored

  // Answers an id for RemoveListener.
  int AddListener(Listener listener) {
    listeners_.push_back({nextId_, std::move(listener)});
    return nextId_++;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

  // Authored actions first, in order, then listeners in the order they were added. A listener
  // may add or remove listeners (or destroy the control): the list is copied first.
  void Invoke(A... args) const {
    MessageArg dynamic;
    if constexpr (sizeof...(A) == 1) dynamic = MessageArg(std::get<0>(std::tuple<A...>(args...)));
    for (const UIAction& action : actions) action.Invoke(dynamic);
    auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
      if (listener) listener(args...);
  }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
};

}  // namespace engine::ui

namespace engine {

template <class... A>
struct FieldCodec<ui::UIEvent<A...>> {
  static const char* Name() { return "actions"; }
  static bool Read(const nlohmann::json& value, ui::UIEvent<A...>& out, FieldContext& ctx) {
    return ui::ReadUIActions(value, out.actions, sizeof...(A) > 0, ctx);
  }
};

}  // namespace engine
