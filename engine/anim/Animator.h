#pragma once
// Animator: plays a controller's state machine on its object. Each frame (OnUpdate, by
// Time::deltaTime() times the animator's speed) every layer advances its state, checks its
// transitions, cross-fades, poses the children its clips name and calls its events' operations.
//
//   {"type": "Animator", "Controller": "animators/Zombie", "Speed": 1}
//
// Decisions worth knowing:
// - Parameters are set and read by name; a name the controller does not have, or a value of
//   the other kind (SetBool on a float), changes nothing, and a read answers 0 / false; so does
//   a float that is not finite.
// - A layer checks its any-state transitions first, then the current state's, in file order;
//   the first whose conditions all hold fires and consumes the triggers it tested. A layer in
//   a transition checks none until the transition ends (no interruptions).
// - Exit times are normalised: a looping state with an exit time below 1 passes it once per
//   cycle; otherwise the transition may fire any frame after the state's time reaches it.
// - An event fires when its state's normalised time passes its time: once per cycle of a
//   looping state, once per entry otherwise, and at most once per frame. Several events passed
//   in one frame fire in time order. A state being faded out still fires its events.
// - The operation is a message: every component of the object answering it (see
//   ComponentRegistry) receives the event's argument; events are sent after the frame's pose.
// - Poses: a state's clip sets the local position and rotation of each child it has a track for
//   (path "" is the object itself). A cross-fade blends the two states; a state without a track
//   for something another state moves leaves it at the pose from below; a layer blends its pose
//   over the layers before it by its weight (the first over the rest pose, which is what the
//   child had when first animated). What no clip names is never touched.
// - A disabled animator (SetEnabled(false)) is frozen: nothing advances or fires, and its
//   parameters keep their values.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/content/FieldCodec.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

// A controller named by an authored field: the asset name and the controller read from it.
class AnimatorControllerAsset {
 public:
  AnimatorControllerAsset() = default;
  AnimatorControllerAsset(std::string name, std::shared_ptr<const AnimatorController> controller)
      : name_(std::move(name)), controller_(std::move(controller)) {}
  const std::string& name() const { return name_; }
  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }
  explicit operator bool() const { return controller_ != nullptr; }

 private:
  std::string name_;
  std::shared_ptr<const AnimatorController> controller_;
};

// A controller from the current device's assets; empty (and logged) when it cannot be loaded.
AnimatorControllerAsset LoadAnimatorController(const std::string& assetName);

// Authored as an asset name or null. The controller is read and checked with the file that
// names it, so a broken controller is that file's load error.
template <>
struct FieldCodec<AnimatorControllerAsset> {
  static const char* Name() { return "animator controller"; }
  static bool Read(const nlohmann::json& value, AnimatorControllerAsset& out, FieldContext& ctx);
};

class Animator : public Component {
 public:
  static void Describe(ClassBuilder<Animator>& c);

  // Starts the controller afresh: parameters at their defaults, every layer in its default state.
  void SetController(AnimatorControllerAsset controller);
  const AnimatorController* controller() const { return controller_.controller().get(); }

  // --- Parameters (unknown names and other kinds are ignored) ------------------------------------
  void SetInteger(std::string_view name, int value);
  void SetFloat(std::string_view name, float value);
  void SetBool(std::string_view name, bool value);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  int GetInteger(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  bool GetBool(std::string_view name) const;  // a trigger's too: set and not yet consumed
  bool HasParameter(std::string_view name) const;

  // --- Playback ----------------------------------------------------------------------------
  // Multiplies every state's speed; a negative speed is taken as 0.
  float speed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed < 0 ? 0 : speed; }
  int layerCount() const { return int(layers_.size()); }
  int GetLayerIndex(std::string_view name) const;  // -1 when there is none
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);  // clamped to 0..1
  // Jumps to a state of the layer at a normalised time, ending any transition; an unknown state
  // or layer changes nothing.
  void Play(std::string_view state, int layer = 0, float normalizedTime = 0);

  // --- State of a layer (an unknown layer answers "", false, 0) ------------------------------
  std::string GetCurrentStateName(int layer) const;
  bool IsName(int layer, std::string_view state) const { return GetCurrentStateName(layer) == state; }
  bool IsInTransition(int layer) const;
  std::string GetNextStateName(int layer) const;  // the state being faded in, or ""
  // The current state's time in cycles: 0.5 is half-way through the first, 2.25 a quarter into the
  // third cycle of a looping state (a state that does not loop keeps counting past 1).
  float GetNormalizedTime(int layer) const;

  void OnCreate() override;
  void OnUpdate() override;

 private:
  struct Value {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct StateRun {
    int state = -1;
    float seconds = 0;  // into the state, its speed included
    float previous = 0, normalized = 0;  // normalised time before and after this frame's step
    bool fresh = true;  // not stepped since it was entered: its first step includes its start
  };
  struct LayerRun {
    StateRun current, next;
    bool inTransition = false;
    float transitionTime = 0, transitionDuration = 0;
    float weight = 1;
  };
  struct Binding {
    std::string path;
    Ref<GameObject> target;
    Vec3 restPosition{0};
    Quat restRotation = math::Identity();
    Vec3 position{0};
    Quat rotation = math::Identity();
    bool movedPosition = false, movedRotation = false;
  };
  struct Fired {
    const AnimationEvent* event;
    float at;  // normalised time of the pass, for ordering within a layer
  };

  void Restart();
  void Advance(float seconds);
  void StepState(const AnimatorLayer& layer, StateRun& run, float seconds, std::vector<Fired>& fired) const;
  bool ConditionsHold(const AnimatorTransition& t) const;
  bool ExitTimePassed(const AnimatorLayer& layer, const AnimatorTransition& t, const StateRun& run) const;
  void CheckTransitions(const AnimatorLayer& layer, LayerRun& run);
  void Pose();
  Binding* Bind(const std::string& path);
  const Value* Find(std::string_view name, AnimatorParameterType type) const;
  Value* Find(std::string_view name, AnimatorParameterType type);

  AnimatorControllerAsset controller_;
  float speed_ = 1;
  std::vector<Value> values_;
  std::vector<LayerRun> layers_;
  std::vector<Binding> bindings_;
  std::map<std::string, size_t, std::less<>> bindingIndex_;
};

}  // namespace engine
