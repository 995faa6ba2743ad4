// The animator: parameters, layer stepping, transitions, events and poses.
//
// Sections: the controller field · parameters · playback queries · stepping · poses.
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/anim/AnimationLibrary.h"
#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {

// --- the controller field -----------------------------------------------------------------------

AnimatorControllerAsset LoadAnimatorController(const std::string& assetName) {
  World* world = World::current();
  if (!world) return {};
  std::string error;
  auto controller = AnimationLibrary::Of(*world).LoadController(assetName, error);
  if (!controller) world->log().WriteError(error);
  // On failure the name is kept beside a null controller, which is the combination OnCreate looks
  // for when it tries the load again.
  return {assetName, controller};
}

bool FieldCodec<AnimatorControllerAsset>::Read(const nlohmann::json& value, AnimatorControllerAsset& out,
                                               FieldContext& ctx) {
  // A JSON null clears the field, name included, and counts as a successful read.
  if (value.is_null()) {
    out = {};
    return true;
  }
  if (!value.is_string()) return ctx.Fail("expected an asset name, found " + detail::JsonKind(value));
  const std::string name = value.get<std::string>();
  World* world = World::current();
  if (!world) {
    // Read outside any device's code: the animator loads it by name when it wakes.
    if (!content::Assets::IsSafeName(name)) return ctx.Fail("'" + name + "' is not an asset name");
    out = {name, nullptr};
    return true;
  }
  std::string error;
  auto controller = AnimationLibrary::Of(*world).LoadController(name, error);
  // Unlike LoadAnimatorController, a failed load here fails the field read and leaves `out`
  // unchanged.
  if (!controller) return ctx.Fail(error);
  out = {name, std::move(controller)};
  return true;
}

void Animator::Describe(ClassBuilder<Animator>& c) {
  c.Field("Controller", &Animator::controller_);
  c.Field("Speed", &Animator::speed_);
}
VANTOR_COMPONENT(Animator, Component);

void Animator::OnCreate() {
  // Holds when a name was stored without a loaded controller, as the field reader does when there
  // is no current world.
  if (!controller_ && !controller_.name().empty()) {
    std::string error;
    auto loaded = AnimationLibrary::Of(world()).LoadController(controller_.name(), error);
    if (!loaded) world().log().WriteError(error);
    controller_ = {controller_.name(), loaded};
  }
  // Describe binds the Speed field straight to the member, so its value is passed through the
  // setter once here.
  SetSpeed(speed_);
  Restart();
}

void Animator::SetController(AnimatorControllerAsset controller) {
  controller_ = std::move(controller);
  Restart();
}

// Rebuilds the run-time state so that values_ matches the controller's parameters and layers_
// matches its layers, index for index. Stepping and posing index both sides with the same number,
// so a controller change must be followed by this call. Bindings are kept, and with them the rest
// poses already captured. Without a controller both lists stay empty.
void Animator::Restart() {
  values_.clear();
  layers_.clear();
  const AnimatorController* c = controller();
  if (!c) return;
  for (const AnimatorParameter& p : c->parameters) values_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
  for (const AnimatorLayer& layer : c->layers) {
    LayerRun run;
    run.current.state = layer.defaultState;
    run.weight = layer.weight;
    layers_.push_back(run);
  }
}

// --- parameters ---------------------------------------------------------------------------------

const Animator::Value* Animator::Find(std::string_view name, AnimatorParameterType type) const {
  const AnimatorController* c = controller();
  if (!c) return nullptr;
  int i = c->FindParameter(name);
  // The type must match exactly, so a trigger cannot be reached as a Bool. The size test covers
  // calls made before Restart has filled values_.
  if (i < 0 || c->parameters[size_t(i)].type != type || size_t(i) >= values_.size()) return nullptr;
  return &values_[size_t(i)];
}

Animator::Value* Animator::Find(std::string_view name, AnimatorParameterType type) {
  return const_cast<Value*>(std::as_const(*this).Find(name, type));
}

void Animator::SetInteger(std::string_view name, int value) {
  if (Value* v = Find(name, AnimatorParameterType::Int)) v->i = value;
}
void Animator::SetFloat(std::string_view name, float value) {
  // Infinite and NaN values are dropped, leaving the previous value in place.
  if (Value* v = Find(name, AnimatorParameterType::Float); v && std::isfinite(value)) v->f = value;
}
void Animator::SetBool(std::string_view name, bool value) {
  if (Value* v = Find(name, AnimatorParameterType::Bool)) v->b = value;
}
void Animator::SetTrigger(std::string_view name) {
  // Stays set across updates until a transition that tests it is taken, ResetTrigger clears it or
  // Restart rebuilds the values.
  if (Value* v = Find(name, AnimatorParameterType::Trigger)) v->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (Value* v = Find(name, AnimatorParameterType::Trigger)) v->b = false;
}
int Animator::GetInteger(std::string_view name) const {
  const Value* v = Find(name, AnimatorParameterType::Int);
  return v ? v->i : 0;
}
float Animator::GetFloat(std::string_view name) const {
  const Value* v = Find(name, AnimatorParameterType::Float);
  return v ? v->f : 0.f;
}
bool Animator::GetBool(std::string_view name) const {
  const Value* v = Find(name, AnimatorParameterType::Bool);
  // Exact type matching makes the first lookup miss a trigger, so a second one is needed to report
  // whether it is set.
  if (!v) v = Find(name, AnimatorParameterType::Trigger);
  return v && v->b;
}
bool Animator::HasParameter(std::string_view name) const { return controller() && controller()->FindParameter(name) >= 0; }

// --- playback queries ---------------------------------------------------------------------------

int Animator::GetLayerIndex(std::string_view name) const { return controller() ? controller()->FindLayer(name) : -1; }

float Animator::GetLayerWeight(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[size_t(layer)].weight : 0.f;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (layer >= 0 && layer < layerCount() && std::isfinite(weight)) layers_[size_t(layer)].weight = math::Clamp01(weight);
}

// Jumps a layer to a state, dropping a blend in progress. An unknown state, a layer out of range
// or a non-finite time changes nothing. The pose follows at the next Advance that runs.
void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  if (layer < 0 || layer >= layerCount()) return;
  const AnimatorLayer& authored = controller()->layers[size_t(layer)];
  int index = authored.FindState(state);
  if (index < 0 || !std::isfinite(normalizedTime)) return;
  LayerRun& run = layers_[size_t(layer)];
  const float normalized = std::max(0.f, normalizedTime);
  // Seconds and normalized time must agree, since StepState derives the second from the first: 0.5
  // into a state of length 2 starts at 1 second. Marking the run fresh lets an event exactly at
  // the starting point fire.
  run.current = {index, normalized * authored.states[size_t(index)].length, normalized, normalized, true};
  run.next = {};
  run.inTransition = false;
}

std::string Animator::GetCurrentStateName(int layer) const {
  if (layer < 0 || layer >= layerCount()) return "";
  return controller()->layers[size_t(layer)].states[size_t(layers_[size_t(layer)].current.state)].name;
}

bool Animator::IsInTransition(int layer) const { return layer >= 0 && layer < layerCount() && layers_[size_t(layer)].inTransition; }

std::string Animator::GetNextStateName(int layer) const {
  // This also does the range check, so the indexing below is valid.
  if (!IsInTransition(layer)) return "";
  return controller()->layers[size_t(layer)].states[size_t(layers_[size_t(layer)].next.state)].name;
}

float Animator::GetNormalizedTime(int layer) const {
  // Not wrapped for loops: 2.25 means a quarter of the way through the third pass.
  return layer >= 0 && layer < layerCount() ? layers_[size_t(layer)].current.normalized : 0.f;
}

// --- stepping -----------------------------------------------------------------------------------

void Animator::OnUpdate() { Advance(Time::deltaTime() * speed_); }

namespace {

// The first pass through `point` (and, looping, point + 1, + 2, ...) in (from, to], or in
// [from, to] for a state's first step, so that an event at 0 fires on entry; -1 when none.
float FirstPass(float point, bool loop, float from, float to, bool withFrom) {
  float at = point;
  // Moves the point forward by whole loops to the first pass inside the interval. For point 0.25
  // and a step from 0.9 to 1.3, floor(0.65) + 1 = 1 gives 1.25. The lower bound of 0 matters for a
  // point at 1 on a first step from 0: ceil(-1) would otherwise move it back to 0. A step spanning
  // several loops still yields just the first pass.
  if (loop) at += std::max(0.f, withFrom ? std::ceil(from - point) : std::floor(from - point) + 1);
  const bool after = withFrom ? at >= from : at > from;
  return after && at <= to ? at : -1.f;
}

}  // namespace

// Moves one state forward and collects the events it passed, without sending them. The interval
// from previous to normalized stays in the run, because ExitTimePassed tests the same step
// afterwards.
void Animator::StepState(const AnimatorLayer& layer, StateRun& run, float seconds, std::vector<Fired>& fired) const {
  const AnimatorState& state = layer.states[size_t(run.state)];
  run.seconds += seconds * state.speed;
  run.previous = run.normalized;
  run.normalized = run.seconds / state.length;
  for (const AnimationEvent& e : state.events)
    if (float at = FirstPass(e.time, state.loop, run.previous, run.normalized, run.fresh); at >= 0)
      fired.push_back({&e, at});
  // Later steps leave out their starting point, so an event on the boundary between two steps
  // fires once.
  run.fresh = false;
}

// All conditions must hold; a transition with none passes at once.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const Value& v = values_[size_t(c.parameter)];
    const bool isInt = controller()->parameters[size_t(c.parameter)].type == AnimatorParameterType::Int;
    // Greater and Less compare as floats for both number types, so an Int of 3 is above a
    // threshold of 2.5.
    const float number = isInt ? float(v.i) : v.f;
    bool holds = false;
    switch (c.mode) {
      case ConditionMode::Greater: holds = number > c.threshold; break;
      case ConditionMode::Less: holds = number < c.threshold; break;
      // The threshold is truncated to an integer, so 2.7 compares as 2.
      case ConditionMode::Equals: holds = v.i == int(c.threshold); break;
      case ConditionMode::NotEqual: holds = v.i != int(c.threshold); break;
      // Triggers keep their state in the same bool, so this mode serves them as well.
      case ConditionMode::If: holds = v.b; break;
      case ConditionMode::IfNot: holds = !v.b; break;
    }
    if (!holds) return false;
  }
  return true;
}

bool Animator::ExitTimePassed(const AnimatorLayer& layer, const AnimatorTransition& t, const StateRun& run) const {
  if (!t.hasExitTime) return true;
  const AnimatorState& state = layer.states[size_t(run.state)];
  // An exit time inside the loop counts on each pass, but only in the step that crosses it: 0.75
  // is met going from 2.7 to 2.8. If the conditions fail in that step, the transition waits for
  // another pass.
  if (state.loop && t.exitTime < 1) return FirstPass(t.exitTime, true, run.previous, run.normalized, run.fresh) >= 0;
  // Once reached this stays true, so conditions may come true later. On a looping state, 2.5 means
  // two and a half passes.
  return run.normalized >= t.exitTime;
}

// Takes the first transition in list order that passes, so the order is the priority. At most one
// is taken per call.
void Animator::CheckTransitions(const AnimatorLayer& layer, LayerRun& run) {
  for (const AnimatorTransition& t : layer.transitions) {
    // A negative `from` matches whichever state is current; the next line keeps such a transition
    // from restarting its own target unless that is allowed.
    if (t.from >= 0 && t.from != run.current.state) continue;
    if (t.from < 0 && t.to == run.current.state && !t.canTransitionToSelf) continue;
    if (!ExitTimePassed(layer, t, run.current) || !ConditionsHold(t)) continue;
    // Triggers are used up only by the transition actually taken. Layers share the values and run
    // in order, so a trigger cleared by layer 0 is already unset when layer 1 checks in the same
    // Advance.
    for (const AnimatorCondition& c : t.conditions)
      if (controller()->parameters[size_t(c.parameter)].type == AnimatorParameterType::Trigger)
        values_[size_t(c.parameter)].b = false;
    if (t.duration <= 0) {
      // The new state begins at 0 and is first stepped in the next Advance, where being fresh lets
      // its event at 0 fire.
      run.current = {t.to, 0, 0, 0, true};
    } else {
      run.next = {t.to, 0, 0, 0, true};
      run.inTransition = true;
      run.transitionTime = 0;
      run.transitionDuration = t.duration;
    }
    return;
  }
}

void Animator::Advance(float seconds) {
  const AnimatorController* c = controller();
  // A speed of 0 therefore freezes everything: no stepping, no events and no writes to transforms.
  if (!c || seconds <= 0 || !std::isfinite(seconds)) return;
  std::vector<Fired> fired;
  for (size_t i = 0; i < layers_.size(); ++i) {
    const AnimatorLayer& layer = c->layers[i];
    LayerRun& run = layers_[i];
    const size_t firstOfLayer = fired.size();
    // The outgoing state keeps running during a blend, so its events still fire alongside those of
    // the incoming one.
    StepState(layer, run.current, seconds, fired);
    if (run.inTransition) {
      StepState(layer, run.next, seconds, fired);
      // Counted in the animator's own seconds, unaffected by the speed of either state.
      run.transitionTime += seconds;
      if (run.transitionTime >= run.transitionDuration) {
        // The incoming state carries over the time it gathered while blending, so its motion
        // continues without a jump.
        run.current = run.next;
        run.next = {};
        run.inTransition = false;
      }
    }
    // Sorts only this layer's events, by normalized time. Being stable, it leaves ties in the
    // order collected: the outgoing state before the incoming one, then list order.
    std::stable_sort(fired.begin() + std::ptrdiff_t(firstOfLayer), fired.end(),
                     [](const Fired& a, const Fired& b) { return a.at < b.at; });
    // A running blend cannot be interrupted by another transition, but one that ended in this step
    // may be followed by a new one straight away.
    if (!run.inTransition) CheckTransitions(layer, run);
  }
  // Posed before events are sent, so handlers see the children where this step put them.
  Pose();
  // Keep the controller alive through the handlers: one of them may replace it.
  auto keep = controller_.controller();
  for (const Fired& f : fired) {
    // Checked before each event, because an earlier handler may have disabled the animator or
    // begun destroying its object; the remaining events are then dropped.
    if (!enabled() || gameObject().destroying()) break;
    MessageArg arg;
    if (auto* v = std::get_if<int>(&f.event->argument)) arg = *v;
    else if (auto* v = std::get_if<float>(&f.event->argument)) arg = *v;
    else if (auto* v = std::get_if<std::string>(&f.event->argument)) arg = *v;
    gameObject().SendMessage(f.event->function, arg);
  }
}

// --- poses --------------------------------------------------------------------------------------

Animator::Binding* Animator::Bind(const std::string& path) {
  // The index map holds positions, not pointers, because growing bindings_ can move its elements.
  // For the same reason a returned pointer must not be kept past another Bind of a new path.
  auto it = bindingIndex_.find(path);
  if (it == bindingIndex_.end()) {
    it = bindingIndex_.emplace(path, bindings_.size()).first;
    bindings_.push_back({path, {}});
  }
  Binding& b = bindings_[it->second];
  if (!b.target) {
    // Tried again on each call while there is no target, so a child that appears later still gets
    // bound.
    GameObject* target = path.empty() ? &gameObject() : gameObject().Find(path);
    if (!target) return nullptr;
    b.target = Ref<GameObject>(target);
    // Captured before this animator first writes to the target, so it is the pose the layers build
    // upon.
    b.restPosition = target->transform().localPosition();
    b.restRotation = target->transform().localRotation();
    b.position = b.restPosition;  // bound mid-pose: what is below it is its rest pose
    b.rotation = b.restRotation;
  }
  return &b;
}

// Builds each target's pose in its binding and writes transforms only at the end. Starting from
// the rest pose each time keeps partial weights from adding up from one update to the next.
void Animator::Pose() {
  for (Binding& b : bindings_) {
    b.position = b.restPosition;
    b.rotation = b.restRotation;
    b.movedPosition = b.movedRotation = false;
  }
  const AnimatorController* c = controller();
  for (size_t i = 0; i < layers_.size(); ++i) {
    const AnimatorLayer& layer = c->layers[i];
    const LayerRun& run = layers_[i];
    // A layer of weight 0 is still stepped and still fires events; it just leaves the pose alone.
    if (run.weight <= 0) continue;
    struct Playing {
      const AnimationClip* clip;
      float seconds;
    };
    auto playing = [&](const StateRun& s) -> Playing {
      const AnimatorState& state = layer.states[size_t(s.state)];
      if (!state.clip) return {nullptr, 0};
      const float length = state.clip->length;
      // With a clip of 1.2 seconds and 2.5 seconds elapsed, a looping state samples at 0.1 and a
      // non-looping one holds at 1.2.
      return {state.clip.get(), state.loop ? std::fmod(s.seconds, length) : std::min(s.seconds, length)};
    };
    const Playing from = playing(run.current);
    const Playing to = run.inTransition ? playing(run.next) : Playing{nullptr, 0};
    const float blend = run.inTransition ? math::Clamp01(run.transitionTime / run.transitionDuration) : 0.f;
    auto apply = [&](const std::string& path) {
      Binding* b = Bind(path);
      if (!b) return;
      const ClipTrack* a = nullptr;
      const ClipTrack* z = nullptr;
      if (from.clip)
        if (auto t = from.clip->tracks.find(path); t != from.clip->tracks.end()) a = &t->second;
      if (to.clip)
        if (auto t = to.clip->tracks.find(path); t != to.clip->tracks.end()) z = &t->second;
      // The result of the layers before this one, or the rest pose if none has touched this
      // target.
      const Vec3 belowPosition = b->position;
      const Quat belowRotation = b->rotation;
      // Both sides start at the pose below, and sampling leaves them alone when there are no keys.
      // A path keyed in only one of the two clips therefore fades from or to that pose.
      Vec3 pa = belowPosition, pz = belowPosition;
      const bool hasPa = a && AnimationClip::SamplePosition(*a, from.seconds, pa);
      const bool hasPz = z && AnimationClip::SamplePosition(*z, to.seconds, pz);
      if (hasPa || hasPz) {
        // The state blend comes first, then the layer weight. With 0 below, 2 outgoing, 4
        // incoming, blend 0.25 and weight 0.5, p is 2.5 and the result 1.25.
        Vec3 p = run.inTransition ? math::Lerp(pa, pz, blend) : pa;
        b->position = math::Lerp(belowPosition, p, run.weight);
        b->movedPosition = true;
      }
      Quat ra = belowRotation, rz = belowRotation;
      const bool hasRa = a && AnimationClip::SampleRotation(*a, from.seconds, ra);
      const bool hasRz = z && AnimationClip::SampleRotation(*z, to.seconds, rz);
      if (hasRa || hasRz) {
        Quat r = run.inTransition ? glm::slerp(ra, rz, blend) : ra;
        b->rotation = glm::slerp(belowRotation, r, run.weight);
        b->movedRotation = true;
      }
    };
    if (from.clip)
      for (const auto& [path, track] : from.clip->tracks) apply(path);
    // Skips paths the outgoing clip has already covered, since applying one twice would use the
    // layer's own result as the pose below and count its weight twice.
    if (to.clip)
      for (const auto& [path, track] : to.clip->tracks)
        if (!from.clip || !from.clip->tracks.count(path)) apply(path);
  }
  for (Binding& b : bindings_) {
    GameObject* target = b.target.get();
    if (!target) continue;
    // Position and rotation are written separately, so a part no layer sampled keeps whatever
    // value other code gave it.
    if (b.movedPosition) target->transform().SetLocalPosition(b.position);
    if (b.movedRotation) target->transform().SetLocalRotation(b.rotation);
  }
}

}  // namespace engine
