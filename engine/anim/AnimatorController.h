#pragma once
// An animator's state machine, read from a controller file and shared by every animator that
// names it.
//
// File form (JSON; comments allowed), assets/<asset name>.json, e.g. assets/animators/Zombie.json:
//   {"parameters": [{"name": "Speed", "type": "float", "default": 0},      -- int, float, bool, trigger
//                   {"name": "Bite", "type": "trigger"}],
//    "layers": [{"name": "Base", "weight": 1, "defaultState": "Idle",       -- weight 0..1, default 1;
//                                                                            -- defaultState: the first
//      "states": [{"name": "Idle", "clip": "animations/zombie/Idle",      -- clip: an asset, or null
//                  "speed": 1, "loop": true,                              -- defaults 1 and true
//                  "length": 1,                                           -- seconds, clip-less states only
//                  "events": [{"time": 0.5, "function": "OnStep", "int": 1}]}],
//      "transitions": [{"from": "Idle", "to": "Walk",                     -- from: a state or "any"
//                       "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 0.1}],
//                       "hasExitTime": false, "exitTime": 1,              -- defaults
//                       "duration": 0.25,                                 -- seconds of cross-fade, default 0
//                       "canTransitionToSelf": false}]}]}                 -- "any" transitions only
// Event times are normalised: 0 is a state's start, 1 its end (one cycle of its clip); an event
// takes at most one argument, "int", "float" or "text". Condition modes: greater and less (int,
// float), equals and notEqual (int), if (bool, trigger), ifNot (bool). A transition needs a
// condition or an exit time. Any unknown key, name or a value of the wrong kind is a load error
// of the form
//   <file>: layer 'Base': state 'Idle': event 0: field 'time': what was wrong
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

class AnimationLibrary;

enum class AnimatorParameterType { Int, Float, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

struct AnimationEvent {
  float time = 0;  // normalised, 0..1
  std::string function;
  std::variant<std::monostate, int, float, std::string> argument;
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  // null: the state poses nothing
  float speed = 1;
  bool loop = true;
  float length = 1;  // seconds of one cycle: the clip's length, or the authored one
  std::vector<AnimationEvent> events;  // in time order
};

enum class ConditionMode { Greater, Less, Equals, NotEqual, If, IfNot };

struct AnimatorCondition {
  int parameter = 0;  // index in the controller's parameters
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;
};

struct AnimatorTransition {
  int from = -1;  // a state of the layer, or -1 for any state
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;  // normalised
  float duration = 0;  // seconds
  bool canTransitionToSelf = false;
};

struct AnimatorLayer {
  std::string name;
  float weight = 1;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  // any-state ones first, then in file order

  int FindState(std::string_view name) const;
};

struct AnimatorController {
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;

  int FindParameter(std::string_view name) const;
  int FindLayer(std::string_view name) const;

  // Reads a controller file's JSON, loading its clips through `library`; false with `error`
  // naming the field (the caller adds the file).
  static bool Parse(const nlohmann::json& j, AnimationLibrary& library, AnimatorController& out, std::string& error);
};

}  // namespace engine
