// Reading and checking controller files.
//
// Sections: lookups · small readers · parameters · states · transitions · layers.
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/anim/AnimationLibrary.h"
#include "engine/content/FieldCodec.h"

namespace engine {

// --- lookups ------------------------------------------------------------------------------------

int AnimatorLayer::FindState(std::string_view name) const {
  // Returns the first match in list order. ParseLayer refuses a repeated name, so a finished layer
  // has at most one. It also runs on the half-built list while states are still being added, and
  // then sees only those already stored.
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return int(i);
  return -1;
}

// The index returned is what a condition keeps, so the parameter list must not be reordered or
// shortened once conditions have been read against it.
int AnimatorController::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return int(i);
  return -1;
}

// Parse also uses this to detect a repeated name, before the new layer joins the list.
int AnimatorController::FindLayer(std::string_view name) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name == name) return int(i);
  return -1;
}

// --- small readers ------------------------------------------------------------------------------

namespace {

// The result is false every time, so a reader can report and leave in one statement. The text is
// the place followed by the fault, so a non-empty `where` has to bring its own closing ": ". Any
// earlier error text is replaced.
bool Fail(std::string& error, const std::string& where, const std::string& what) {
  error = where + what;
  return false;
}

// Refusing the empty text lets ParseCondition and ParseTransition treat a string that is still
// empty after their loops as a missing field.
bool ReadText(const nlohmann::json& v, std::string& out, std::string& error, const std::string& where,
              const char* field) {
  if (!v.is_string() || v.get<std::string>().empty())
    return Fail(error, where, std::string("field '") + field + "': expected a non-empty text, found " + detail::JsonKind(v));
  out = v.get<std::string>();
  return true;
}

// Both ends of the range are allowed, so a caller needing "above 0" must test that itself. The
// range is checked on the double, before narrowing, and `out` is untouched on failure.
bool ReadNumber(const nlohmann::json& v, float& out, std::string& error, const std::string& where, const char* field,
                float min, float max) {
  if (!v.is_number() || !std::isfinite(v.get<double>()))
    return Fail(error, where, std::string("field '") + field + "': expected a number, found " + detail::JsonKind(v));
  double d = v.get<double>();
  if (d < min || d > max)
  {
    std::ostringstream range;
    range << min << ".." << max;
    return Fail(error, where, std::string("field '") + field + "': " + v.dump() + " is outside " + range.str());
  }
  out = float(d);
  return true;
}

// The JSON library keeps 1 and 1.0 as different kinds, so 1.0 is refused here although it is a
// whole number. The value is read as 64 bits first, so that 3000000000 is reported and not cut
// down to an int.
bool ReadInt(const nlohmann::json& v, int& out, std::string& error, const std::string& where, const char* field) {
  if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)
    return Fail(error, where, std::string("field '") + field + "': expected an integer, found " + v.dump());
  out = v.get<int>();
  return true;
}

bool ReadBool(const nlohmann::json& v, bool& out, std::string& error, const std::string& where, const char* field) {
  if (!v.is_boolean())
    return Fail(error, where, std::string("field '") + field + "': expected true or false, found " + detail::JsonKind(v));
  out = v.get<bool>();
  return true;
}

bool ExpectObject(const nlohmann::json& v, std::string& error, const std::string& where) {
  if (v.is_object()) return true;
  return Fail(error, where, "expected an object, found " + detail::JsonKind(v));
}

// An empty list passes. ParseLayer and Parse test for emptiness themselves where at least one
// element is required.
bool ExpectList(const nlohmann::json& v, std::string& error, const std::string& where, const char* field) {
  if (v.is_array()) return true;
  return Fail(error, where, std::string("field '") + field + "': expected a list, found " + detail::JsonKind(v));
}

// Shared limit for authored numbers: parameter defaults, thresholds, speeds, lengths, exit times
// and durations. Whole numbers up to it are exact in a float, which the whole-number test on
// thresholds in ParseCondition relies on.
constexpr float kBig = 1e6f;

// --- parameters ---------------------------------------------------------------------------------

bool ParseParameter(const nlohmann::json& j, AnimatorParameter& p, std::string& error, const std::string& at) {
  if (!ExpectObject(j, error, at)) return false;
  // The name is read ahead of the other fields so that later errors can say "parameter 'Speed': "
  // where the caller's prefix could only give a position, such as "parameter 0: ".
  auto name = j.find("name");
  if (name == j.end()) return Fail(error, at, "field 'name': missing");
  if (!ReadText(*name, p.name, error, at, "name")) return false;
  const std::string where = "parameter '" + p.name + "': ";
  // The type must be known before the loop below, because it selects the reader for "default". The
  // JSON library's usual object iterates its keys in sorted order, which puts "default" ahead of
  // "type" however the file is written.
  auto type = j.find("type");
  if (type == j.end() || !type->is_string()) return Fail(error, where, "field 'type': expected int, float, bool or trigger");
  const std::string t = type->get<std::string>();
  if (t == "int") p.type = AnimatorParameterType::Int;
  else if (t == "float") p.type = AnimatorParameterType::Float;
  else if (t == "bool") p.type = AnimatorParameterType::Bool;
  else if (t == "trigger") p.type = AnimatorParameterType::Trigger;
  else return Fail(error, where, "field 'type': '" + t + "' is not int, float, bool or trigger");
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "name" || it.key() == "type") continue;
    if (it.key() != "default") return Fail(error, where, "unknown field '" + it.key() + "'");
    // Only the default that matches the type is written; the others keep their zero or false. A
    // trigger shares defaultBool with a bool. Leaving "default" out is not an error.
    switch (p.type) {
      case AnimatorParameterType::Int:
        if (!ReadInt(*it, p.defaultInt, error, where, "default")) return false;
        break;
      case AnimatorParameterType::Float:
        if (!ReadNumber(*it, p.defaultFloat, error, where, "default", -kBig, kBig)) return false;
        break;
      case AnimatorParameterType::Bool:
      case AnimatorParameterType::Trigger:
        if (!ReadBool(*it, p.defaultBool, error, where, "default")) return false;
        break;
    }
  }
  return true;
}

// --- states -------------------------------------------------------------------------------------

bool ParseEvent(const nlohmann::json& j, AnimationEvent& e, std::string& error, const std::string& where) {
  if (!ExpectObject(j, error, where)) return false;
  // Flags are needed because a time of 0 is both a valid authored value and the field's initial
  // one, so the value alone cannot show whether it was given.
  bool hasTime = false, hasFunction = false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "time") {
      if (!ReadNumber(*it, e.time, error, where, "time", 0, 1)) return false;
      hasTime = true;
    } else if (key == "function") {
      if (!ReadText(*it, e.function, error, where, "function")) return false;
      hasFunction = true;
    } else if (key == "int" || key == "float" || key == "text") {
      // Index 0 is the monostate, meaning no argument has been stored yet. With both "int": 1 and
      // "float": 2 present, whichever key is visited second fails here, and the error names that
      // key.
      if (e.argument.index() != 0) return Fail(error, where, "field '" + key + "': an event takes one argument at most");
      if (key == "int") {
        int v = 0;
        if (!ReadInt(*it, v, error, where, "int")) return false;
        e.argument = v;
      } else if (key == "float") {
        float v = 0;
        // The limits sit just inside the largest finite float, so narrowing from double cannot
        // give infinity. kBig is not applied, since the value is a message argument and not a
        // setting of the state machine.
        if (!ReadNumber(*it, v, error, where, "float", -3.4e38f, 3.4e38f)) return false;
        e.argument = v;
      } else {
        // ReadText is not used because an empty text is a legitimate argument.
        if (!it->is_string()) return Fail(error, where, "field 'text': expected a text, found " + detail::JsonKind(*it));
        e.argument = it->get<std::string>();
      }
    } else {
      return Fail(error, where, "unknown field '" + key + "'");
    }
  }
  if (!hasTime) return Fail(error, where, "field 'time': missing");
  if (!hasFunction) return Fail(error, where, "field 'function': missing");
  return true;
}

bool ParseState(const nlohmann::json& j, AnimationLibrary& library, AnimatorState& s, std::string& error,
                const std::string& layerWhere, size_t index) {
  // Used only until the name is known; after that the errors quote the state's name in place of
  // its index.
  const std::string at = layerWhere + "state " + std::to_string(index) + ": ";
  if (!ExpectObject(j, error, at)) return false;
  auto name = j.find("name");
  if (name == j.end()) return Fail(error, at, "field 'name': missing");
  if (!ReadText(*name, s.name, error, at, "name")) return false;
  const std::string where = layerWhere + "state '" + s.name + "': ";
  // ParseTransition turns "any" into -1 before looking up a state, so a state with this name could
  // never be the source of its own transitions.
  if (s.name == "any") return Fail(error, where, "field 'name': 'any' stands for every state and cannot name one");
  // Stays empty unless the file gives a length. That separates an authored length of 1 from the
  // fallback of 1, which the clip check after the loop depends on.
  std::optional<float> length;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "name") continue;
    if (key == "clip") {
      // An explicit null has the same effect as leaving the key out: the clip pointer stays null.
      if (it->is_null()) continue;
      if (!it->is_string()) return Fail(error, where, "field 'clip': expected an asset name or null, found " + detail::JsonKind(*it));
      std::string inner;
      s.clip = library.LoadClip(it->get<std::string>(), inner);
      if (!s.clip) return Fail(error, where, "field 'clip': " + inner);
    } else if (key == "speed") {
      if (!ReadNumber(*it, s.speed, error, where, "speed", 0, kBig)) return false;
    } else if (key == "loop") {
      if (!ReadBool(*it, s.loop, error, where, "loop")) return false;
    } else if (key == "length") {
      float v = 0;
      if (!ReadNumber(*it, v, error, where, "length", 0, kBig)) return false;
      // ReadNumber lets the lower bound through, so 0 gets this far and is refused here. A cycle
      // of zero seconds would leave normalised time undefined. Speed, by contrast, may be 0.
      if (v <= 0) return Fail(error, where, "field 'length': expected seconds above 0");
      length = v;
    } else if (key == "events") {
      if (!ExpectList(*it, error, where, "events")) return false;
      for (size_t i = 0; i < it->size(); ++i) {
        AnimationEvent e;
        if (!ParseEvent((*it)[i], e, error, where + "event " + std::to_string(i) + ": ")) return false;
        s.events.push_back(std::move(e));
      }
    } else {
      return Fail(error, where, "unknown field '" + key + "'");
    }
  }
  // Tested after the loop so that the order of the "clip" and "length" keys does not matter.
  if (s.clip && length) return Fail(error, where, "field 'length': a state with a clip takes the clip's length");
  // The clip's length comes first, then the authored one, then 1 second. A state with neither clip
  // nor length therefore has a one-second cycle in which to place its events.
  s.length = s.clip ? s.clip->length : length.value_or(1.f);
  // The sort is stable, so events sharing a time keep their file order. Times 0.5 (first), 0.2 and
  // 0.5 (second) become 0.2, 0.5 (first), 0.5 (second).
  std::stable_sort(s.events.begin(), s.events.end(),
                   [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  return true;
}

// --- transitions --------------------------------------------------------------------------------

bool ParseCondition(const nlohmann::json& j, const AnimatorController& controller, AnimatorCondition& c,
                    std::string& error, const std::string& where) {
  if (!ExpectObject(j, error, where)) return false;
  // The texts are only collected in the loop and judged after it, because whether a mode is
  // allowed depends on the parameter's type and the keys may come in either order.
  std::string parameter, mode;
  bool hasThreshold = false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "parameter") {
      if (!ReadText(*it, parameter, error, where, "parameter")) return false;
    } else if (it.key() == "mode") {
      if (!ReadText(*it, mode, error, where, "mode")) return false;
    } else if (it.key() == "threshold") {
      if (!ReadNumber(*it, c.threshold, error, where, "threshold", -kBig, kBig)) return false;
      hasThreshold = true;
    } else {
      return Fail(error, where, "unknown field '" + it.key() + "'");
    }
  }
  if (parameter.empty()) return Fail(error, where, "field 'parameter': missing");
  // Works only because Parse reads all the parameters before the first layer. The index is stored
  // in place of the name, so no text lookup is needed to evaluate the condition.
  c.parameter = controller.FindParameter(parameter);
  if (c.parameter < 0) return Fail(error, where, "field 'parameter': no parameter is named '" + parameter + "'");
  const AnimatorParameterType type = controller.parameters[size_t(c.parameter)].type;
  using T = AnimatorParameterType;
  struct ModeInfo {
    const char* name;
    ConditionMode mode;
    bool threshold;
    std::vector<T> types;
  };
  // One row per mode: its name in the file, whether it takes a threshold, and the parameter types
  // it accepts. Exact comparison is limited to int, and ifNot does not accept a trigger. A new
  // mode needs a row here and its name in the error text below.
  static const std::vector<ModeInfo> kModes = {
      {"greater", ConditionMode::Greater, true, {T::Int, T::Float}},
      {"less", ConditionMode::Less, true, {T::Int, T::Float}},
      {"equals", ConditionMode::Equals, true, {T::Int}},
      {"notEqual", ConditionMode::NotEqual, true, {T::Int}},
      {"if", ConditionMode::If, false, {T::Bool, T::Trigger}},
      {"ifNot", ConditionMode::IfNot, false, {T::Bool}},
  };
  // A missing "mode" leaves the text empty, matches no row and is reported by the same error as an
  // unknown mode.
  auto info = std::find_if(kModes.begin(), kModes.end(), [&](const ModeInfo& m) { return mode == m.name; });
  if (info == kModes.end())
    return Fail(error, where, "field 'mode': '" + mode + "' is not greater, less, equals, notEqual, if or ifNot");
  if (std::find(info->types.begin(), info->types.end(), type) == info->types.end())
    return Fail(error, where, "field 'mode': '" + mode + "' does not apply to parameter '" + parameter + "'");
  // A threshold is either required or forbidden, never ignored. Without this, a forgotten one
  // would silently compare against 0.
  if (info->threshold && !hasThreshold) return Fail(error, where, "field 'threshold': missing");
  if (!info->threshold && hasThreshold) return Fail(error, where, "field 'threshold': '" + mode + "' takes none");
  // No int can equal 2.5, so equals would never hold and notEqual would always hold. For greater
  // and less a fraction is accepted, since 2.5 still separates 2 from 3.
  if (type == T::Int && (info->mode == ConditionMode::Equals || info->mode == ConditionMode::NotEqual) &&
      c.threshold != std::floor(c.threshold))
    return Fail(error, where, "field 'threshold': expected an integer");
  c.mode = info->mode;
  return true;
}

bool ParseTransition(const nlohmann::json& j, const AnimatorController& controller, const AnimatorLayer& layer,
                     AnimatorTransition& t, std::string& error, const std::string& where) {
  if (!ExpectObject(j, error, where)) return false;
  std::string from, to;
  // Records that the key was present, not its value: on a transition from a named state even an
  // explicit false is refused below.
  bool hasCanToSelf = false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "from") {
      if (!ReadText(*it, from, error, where, "from")) return false;
    } else if (key == "to") {
      if (!ReadText(*it, to, error, where, "to")) return false;
    } else if (key == "conditions") {
      if (!ExpectList(*it, error, where, "conditions")) return false;
      for (size_t i = 0; i < it->size(); ++i) {
        AnimatorCondition c;
        if (!ParseCondition((*it)[i], controller, c, error, where + "condition " + std::to_string(i) + ": ")) return false;
        t.conditions.push_back(c);
      }
    } else if (key == "hasExitTime") {
      if (!ReadBool(*it, t.hasExitTime, error, where, "hasExitTime")) return false;
    } else if (key == "exitTime") {
      if (!ReadNumber(*it, t.exitTime, error, where, "exitTime", 0, kBig)) return false;
    } else if (key == "duration") {
      if (!ReadNumber(*it, t.duration, error, where, "duration", 0, kBig)) return false;
    } else if (key == "canTransitionToSelf") {
      if (!ReadBool(*it, t.canTransitionToSelf, error, where, "canTransitionToSelf")) return false;
      hasCanToSelf = true;
    } else {
      return Fail(error, where, "unknown field '" + key + "'");
    }
  }
  if (from.empty()) return Fail(error, where, "field 'from': missing");
  if (to.empty()) return Fail(error, where, "field 'to': missing");
  // -1 means any state here, but FindState also answers -1 for an unknown name. The next line
  // therefore checks the text again to tell the two apart.
  t.from = from == "any" ? -1 : layer.FindState(from);
  if (from != "any" && t.from < 0) return Fail(error, where, "field 'from': no state is named '" + from + "'");
  // "any" is not a valid target: no state can bear that name, so the lookup fails and is reported
  // like any other unknown state.
  t.to = layer.FindState(to);
  if (t.to < 0) return Fail(error, where, "field 'to': no state is named '" + to + "'");
  // From here on a negative `from` can only mean any state, as unknown names have already been
  // refused.
  if (t.from < 0 && t.hasExitTime) return Fail(error, where, "field 'hasExitTime': a transition from any state has no exit time");
  if (t.from >= 0 && hasCanToSelf) return Fail(error, where, "field 'canTransitionToSelf': only for a transition from any state");
  // An empty condition list would hold at once, making the transition fire as soon as it was
  // checked. Writing "exitTime": 0.5 alone does not satisfy this, because only "hasExitTime"
  // switches the exit time on.
  if (!t.hasExitTime && t.conditions.empty())
    return Fail(error, where, "field 'conditions': a transition needs a condition or an exit time");
  return true;
}

// --- layers -------------------------------------------------------------------------------------

bool ParseLayer(const nlohmann::json& j, AnimationLibrary& library, const AnimatorController& controller,
                AnimatorLayer& layer, std::string& error, const std::string& at) {
  if (!ExpectObject(j, error, at)) return false;
  auto name = j.find("name");
  if (name == j.end()) return Fail(error, at, "field 'name': missing");
  if (!ReadText(*name, layer.name, error, at, "name")) return false;
  const std::string where = "layer '" + layer.name + "': ";
  // States first: the default state and the transitions name them.
  auto states = j.find("states");
  if (states == j.end()) return Fail(error, where, "field 'states': missing");
  if (!ExpectList(*states, error, where, "states")) return false;
  if (states->empty()) return Fail(error, where, "field 'states': a layer needs a state");
  for (size_t i = 0; i < states->size(); ++i) {
    AnimatorState s;
    if (!ParseState((*states)[i], library, s, error, where, i)) return false;
    // The lookup comes before the push, so it compares with earlier states only and the new one
    // cannot match itself.
    if (layer.FindState(s.name) >= 0) return Fail(error, where, "state '" + s.name + "': the name is used twice");
    layer.states.push_back(std::move(s));
  }
  // Holds the transitions from named states until the loop ends, while those from any state go
  // straight into the layer.
  std::vector<AnimatorTransition> fromStates;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "name" || key == "states") continue;
    if (key == "weight") {
      if (!ReadNumber(*it, layer.weight, error, where, "weight", 0, 1)) return false;
    } else if (key == "defaultState") {
      std::string state;
      if (!ReadText(*it, state, error, where, "defaultState")) return false;
      // Resolved against the complete state list read above. When the key is absent the index
      // keeps its initial 0, the first state, which exists because an empty list was refused.
      layer.defaultState = layer.FindState(state);
      if (layer.defaultState < 0) return Fail(error, where, "field 'defaultState': no state is named '" + state + "'");
    } else if (key == "transitions") {
      if (!ExpectList(*it, error, where, "transitions")) return false;
      // The index in the error text is the position in the file, which can differ from the
      // position in the layer once the two groups are joined.
      for (size_t i = 0; i < it->size(); ++i) {
        AnimatorTransition t;
        if (!ParseTransition((*it)[i], controller, layer, t, error, where + "transition " + std::to_string(i) + ": "))
          return false;
        (t.from < 0 ? layer.transitions : fromStates).push_back(std::move(t));
      }
    } else {
      return Fail(error, where, "unknown field '" + key + "'");
    }
  }
  // Joining the groups here gives the order the layer promises. For a file listing Idle to Walk,
  // any to Hit, Walk to Idle, any to Die, the result is Hit, Die, Walk, Idle by target.
  for (auto& t : fromStates) layer.transitions.push_back(std::move(t));
  return true;
}

}  // namespace

// Expects `out` to be empty: results are appended, and the duplicate checks search whatever it
// already holds. On failure it keeps what was read up to that point, so the caller must discard
// it. The controller's own name is not set here.
bool AnimatorController::Parse(const nlohmann::json& j, AnimationLibrary& library, AnimatorController& out,
                               std::string& error) {
  if (!ExpectObject(j, error, "")) return false;
  // Unknown top-level keys are refused before anything is read, so a misspelt "parameters" is
  // reported as such and not as a condition naming a parameter that does not exist.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "parameters" && it.key() != "layers") return Fail(error, "", "unknown field '" + it.key() + "'");
  // Optional, unlike "layers": a controller driven only by exit times needs no parameters. This
  // block must stay ahead of the layers, whose conditions look the parameters up in `out`.
  if (auto params = j.find("parameters"); params != j.end()) {
    if (!ExpectList(*params, error, "", "parameters")) return false;
    for (size_t i = 0; i < params->size(); ++i) {
      AnimatorParameter p;
      if (!ParseParameter((*params)[i], p, error, "parameter " + std::to_string(i) + ": ")) return false;
      if (out.FindParameter(p.name) >= 0) return Fail(error, "parameter '" + p.name + "': ", "the name is used twice");
      out.parameters.push_back(std::move(p));
    }
  }
  auto layers = j.find("layers");
  if (layers == j.end()) return Fail(error, "", "field 'layers': missing");
  if (!ExpectList(*layers, error, "", "layers")) return false;
  if (layers->empty()) return Fail(error, "", "field 'layers': a controller needs a layer");
  for (size_t i = 0; i < layers->size(); ++i) {
    AnimatorLayer layer;
    // `out` is passed as the read-only controller, with its parameters complete and only the
    // earlier layers present. The new layer is built separately and moved in once it has been read
    // and its name found unused.
    if (!ParseLayer((*layers)[i], library, out, layer, error, "layer " + std::to_string(i) + ": ")) return false;
    if (out.FindLayer(layer.name) >= 0) return Fail(error, "layer '" + layer.name + "': ", "the name is used twice");
    out.layers.push_back(std::move(layer));
  }
  return true;
}

}  // namespace engine
