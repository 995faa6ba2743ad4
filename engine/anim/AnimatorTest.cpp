// The animator: controller files read and checked, parameters and transitions, events sent as
// messages, and clips posing children.
//
// Sections: probe component · fixture · transitions · events · freezing · poses · load errors.
#include "engine/anim/Animator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/AnimationLibrary.h"
#include "engine/content/Assets.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "tests/support/Devices.h"

// --- probe component ----------------------------------------------------------------------------

// Records the operations the animator's events call on its object.
class AnimProbeListener : public engine::Component {
 public:
  // Calls are appended in the order they arrive, each as the method name, plus a colon and the
  // argument where there is one, so one ElementsAre check covers order, count and argument.
  std::vector<std::string> calls;
  void OnStep() { calls.push_back("OnStep"); }
  void OnHitFrame(int damage) { calls.push_back("OnHitFrame:" + std::to_string(damage)); }
  // std::to_string writes six decimals, so 2.5 becomes "2.500000" and the first four characters
  // give "2.50", the text the event tests expect.
  void OnPush(float force) { calls.push_back("OnPush:" + std::to_string(force).substr(0, 4)); }
  void OnSay(std::string line) { calls.push_back("OnSay:" + line); }
  // Registers each method under the name that an event's "function" field uses. A name left out
  // here, such as NobodyAnswersThis in kSwing, finds no method on this component.
  static void Describe(engine::ClassBuilder<AnimProbeListener>& c) {
    c.Message("OnStep", &AnimProbeListener::OnStep);
    c.Message("OnHitFrame", &AnimProbeListener::OnHitFrame);
    c.Message("OnPush", &AnimProbeListener::OnPush);
    c.Message("OnSay", &AnimProbeListener::OnSay);
  }
};
VANTOR_COMPONENT(AnimProbeListener, engine::Component);

namespace {

using engine::Animator;
using engine::GameObject;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// --- fixture ------------------------------------------------------------------------------------

constexpr float kFrame = 0.125f;  // exact in binary, so normalised times land on event times

// The device looks for its assets in the test's own temporary folder, so a test sees just the
// files it wrote.
support::DevicesOptions AnimOptions(const std::filesystem::path& assets) {
  support::DevicesOptions o;
  o.assetsFolder = assets;
  return o;
}

// Each test writes JSON files, calls Spawn to load the controller onto a small object tree, then
// moves time with Step and reads the animator, the arm or the listener. Files must be written
// before the Spawn or LoadError call that reads them.
class AnimatorTest : public ::testing::Test {
 protected:
  // Uses assets while building devices, so assets must stay declared before devices: members are
  // constructed in declaration order. The reverse order at destruction also keeps the folder in
  // place until the devices are gone.
  AnimatorTest() : devices(1, AnimOptions(assets.path())) {}

  engine::World& world() { return devices[0]; }

  // The path is relative to the assets folder and includes ".json". Loading calls and references
  // inside the files leave the extension out: "animators/Bite.json" is loaded as "animators/Bite".
  void Write(const std::string& assetPath, const std::string& text) {
    support::WriteFile(assets.path() / assetPath, text);
  }

  // A root "Zombie" with a child "Body/Arm", an animator playing `controller`, and a listener.
  Animator* Spawn(const std::string& controller) {
    // LoadAnimatorController takes no world argument, so the scope has to be open around it as
    // well as around the object creation.
    engine::World::Scope scope(world());
    GameObject* zombie = world().CreateObject("Zombie");
    GameObject* body = world().CreateObject("Body");
    body->SetParent(zombie, false);
    GameObject* arm = world().CreateObject("Arm");
    arm->SetParent(body, false);
    // Overwritten by each Spawn, so a test that spawns several zombies sees the calls of the last
    // one only.
    listener = zombie->AddComponent<AnimProbeListener>();
    Animator* animator = zombie->AddComponent<Animator>();
    auto asset = engine::LoadAnimatorController(controller);
    // A failed load does not stop the test here; the device's log is printed so that the reason
    // appears beside the checks that fail later.
    EXPECT_TRUE(asset) << devices.Logs();
    animator->SetController(asset);
    return animator;
  }

  // With the default frame time eight frames make one second, so in a state of length 1 every
  // frame adds 0.125 to the normalised time.
  void Step(int frames = 1, float frameTime = kFrame) {
    for (int i = 0; i < frames; ++i) world().Step(frameTime);
  }

  // Loads through the library directly, which hands back the error text instead of just an empty
  // asset. A load that succeeds by mistake fails the expectation here, before the caller looks at
  // the text.
  std::string LoadError(const std::string& name) {
    engine::World::Scope scope(world());
    std::string error;
    EXPECT_FALSE(engine::AnimationLibrary::Of(world()).LoadController(name, error));
    return error;
  }

  support::TempFolder assets{"vantor-anim"};
  support::Devices devices;
  AnimProbeListener* listener = nullptr;
};

// --- transitions --------------------------------------------------------------------------------

TEST_F(AnimatorTest, TriggerFiresItsTransitionOnceAndIsConsumed) {
  // The remark between the two transitions is part of the raw string, so this controller loads
  // only if the reader accepts // comments in JSON.
  Write("animators/Bite.json", R"({
    "parameters": [{"name": "Bite", "type": "trigger"}],
    "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Attack"}],
      "transitions": [
        {"from": "Idle", "to": "Attack", "conditions": [{"parameter": "Bite", "mode": "if"}]},
        // would bounce straight back if the trigger were left set
        {"from": "Attack", "to": "Idle", "conditions": [{"parameter": "Bite", "mode": "if"}]}]}]})");
  Animator* a = Spawn("animators/Bite");
  Step();
  EXPECT_TRUE(a->IsName(0, "Idle"));
  a->SetTrigger("Bite");
  // GetBool also reads triggers: true while one waits to be used, false once a transition has
  // taken it.
  EXPECT_TRUE(a->GetBool("Bite"));
  Step();
  EXPECT_TRUE(a->IsName(0, "Attack"));
  EXPECT_FALSE(a->GetBool("Bite"));
  // Three more frames give the way back to Idle its chance. Staying in Attack shows that the
  // trigger was used up by the first transition and not merely hidden.
  Step(3);
  EXPECT_TRUE(a->IsName(0, "Attack"));
  a->SetTrigger("Bite");
  // The reset comes before any frame runs. Had it no effect, the next Step would take the
  // transition from Attack to Idle.
  a->ResetTrigger("Bite");
  Step();
  EXPECT_TRUE(a->IsName(0, "Attack"));
}

// One row of the condition table. The conditions text is pasted into a fresh controller, set runs
// between Spawn and a single Step, and fires says whether that one frame must reach the state Go.
struct ConditionCase {
  const char* name;
  const char* conditions;  // JSON list
  std::function<void(Animator&)> set;
  bool fires;
};

TEST_F(AnimatorTest, ConditionsOnBoolIntAndFloatParameters) {
  // Thresholds are strict: 0.6 is greater than 0.5 and fires, 0.5 is not and stays. The equal
  // cases can rely on this because 0.5 has an exact float value. The names matter too: a row
  // starting with "bool ifNot" gets Armed defaulting to true in the loop below.
  const std::vector<ConditionCase> cases = {
      {"float greater, above", R"([{"parameter": "Speed", "mode": "greater", "threshold": 0.5}])",
       [](Animator& a) { a.SetFloat("Speed", 0.6f); }, true},
      {"float greater, equal", R"([{"parameter": "Speed", "mode": "greater", "threshold": 0.5}])",
       [](Animator& a) { a.SetFloat("Speed", 0.5f); }, false},
      {"float less, below", R"([{"parameter": "Speed", "mode": "less", "threshold": 0.5}])",
       [](Animator& a) { a.SetFloat("Speed", 0.4f); }, true},
      {"float less, equal", R"([{"parameter": "Speed", "mode": "less", "threshold": 0.5}])",
       [](Animator& a) { a.SetFloat("Speed", 0.5f); }, false},
      {"int equals, same", R"([{"parameter": "Count", "mode": "equals", "threshold": 3}])",
       [](Animator& a) { a.SetInteger("Count", 3); }, true},
      {"int equals, other", R"([{"parameter": "Count", "mode": "equals", "threshold": 3}])",
       [](Animator& a) { a.SetInteger("Count", 4); }, false},
      {"int notEqual, other", R"([{"parameter": "Count", "mode": "notEqual", "threshold": 3}])",
       [](Animator& a) { a.SetInteger("Count", 4); }, true},
      {"int notEqual, default is 3", R"([{"parameter": "Count", "mode": "notEqual", "threshold": 3}])",
       [](Animator&) {}, false},
      {"int greater, above", R"([{"parameter": "Count", "mode": "greater", "threshold": 2}])",
       [](Animator& a) { a.SetInteger("Count", 5); }, true},
      {"int less, equal", R"([{"parameter": "Count", "mode": "less", "threshold": 3}])",
       [](Animator&) {}, false},
      {"bool if, set", R"([{"parameter": "Armed", "mode": "if"}])",
       [](Animator& a) { a.SetBool("Armed", true); }, true},
      {"bool if, default", R"([{"parameter": "Armed", "mode": "if"}])", [](Animator&) {}, false},
      {"bool ifNot, cleared", R"([{"parameter": "Armed", "mode": "ifNot"}])",
       [](Animator& a) { a.SetBool("Armed", false); }, true},
      {"bool ifNot, set", R"([{"parameter": "Armed", "mode": "ifNot"}])",
       [](Animator& a) { a.SetBool("Armed", true); }, false},
      {"all of two, one holds",
       R"([{"parameter": "Speed", "mode": "greater", "threshold": 0.5}, {"parameter": "Armed", "mode": "if"}])",
       [](Animator& a) { a.SetFloat("Speed", 1); }, false},
      {"all of two, both hold",
       R"([{"parameter": "Speed", "mode": "greater", "threshold": 0.5}, {"parameter": "Armed", "mode": "if"}])",
       [](Animator& a) {
         // 1 is above 0.5 and Armed is set, so both conditions hold. The row before sets Speed
         // alone and must stay in Idle, which shows that conditions are joined by "and".
         a.SetFloat("Speed", 1);
         a.SetBool("Armed", true);
       },
       true},
  };
  // Each row gets its own file name, Cond0, Cond1 and so on. A controller that has loaded is
  // shared by name within a device, so reusing one name would bring back the first row's
  // conditions.
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Armed starts true so that ifNot's "cleared" case tests a change, not the default.
    const std::string name = "animators/Cond" + std::to_string(i);
    Write(name + ".json", std::string(R"({
      "parameters": [{"name": "Speed", "type": "float", "default": 0},
                     {"name": "Count", "type": "int", "default": 3},
                     {"name": "Armed", "type": "bool", "default": )") +
                              (std::string(cases[i].name).starts_with("bool ifNot") ? "true" : "false") + R"(}],
      "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Go"}],
        "transitions": [{"from": "Idle", "to": "Go", "conditions": )" + cases[i].conditions + "}]}]}");
    Animator* a = Spawn(name);
    cases[i].set(*a);
    Step();
    // The state's name is printed on failure, which shows whether the layer stayed in Idle or has
    // no state at all.
    EXPECT_EQ(a->IsName(0, "Go"), cases[i].fires) << a->GetCurrentStateName(0);
  }
}

// Two layers run side by side on the same clock. The first leaves on exit time alone; the second
// also needs Ready, which is set late on purpose so that its first chance goes by.
TEST_F(AnimatorTest, ExitTimeWaitsForTheStateToReachIt) {
  Write("animators/Exit.json", R"({
    "parameters": [{"name": "Ready", "type": "bool"}],
    "layers": [
      {"name": "Once", "defaultState": "Attack",
       "states": [{"name": "Attack", "loop": false, "length": 1}, {"name": "Idle"}],
       "transitions": [{"from": "Attack", "to": "Idle", "hasExitTime": true, "exitTime": 0.5}]},
      {"name": "Looping",
       "states": [{"name": "Loop", "length": 1}, {"name": "Done"}],
       "transitions": [{"from": "Loop", "to": "Done", "hasExitTime": true, "exitTime": 0.5,
                        "conditions": [{"parameter": "Ready", "mode": "if"}]}]}]})");
  Animator* a = Spawn("animators/Exit");
  // Three frames reach 3 x 0.125 = 0.375, short of the exit time. The fourth lands exactly on 0.5,
  // and reaching the value is enough to leave.
  Step(3);
  EXPECT_TRUE(a->IsName(0, "Attack"));
  EXPECT_FLOAT_EQ(a->GetNormalizedTime(0), 0.375f);
  Step();
  EXPECT_TRUE(a->IsName(0, "Idle"));

  // The looping layer passed 0.5 without the condition; the next chance is 1.5.
  Step(2);
  // Six frames in all put the looping layer at 0.75. Ready becomes true only now, and that must
  // not let the layer leave at once for the 0.5 it has already passed.
  EXPECT_TRUE(a->IsName(1, "Loop"));
  a->SetBool("Ready", true);
  Step(5);
  EXPECT_TRUE(a->IsName(1, "Loop"));
  // Eleven frames give 1.375. The value keeps counting whole cycles and does not wrap to 0.375;
  // the twelfth frame reaches 1.5, which is 0.5 of the second cycle.
  EXPECT_FLOAT_EQ(a->GetNormalizedTime(1), 1.375f);
  Step();
  EXPECT_TRUE(a->IsName(1, "Done"));
}

// Walk is entered first so that the "any" transition is tried from a state other than the default.
// Dead is a bool, which a transition does not use up, so its condition still holds on every later
// frame.
TEST_F(AnimatorTest, AnyStateTransitionsAndTransitionsToSelf) {
  struct Case {
    // Decides whether the transition may fire again while Dead is already the current state.
    bool toSelf;
    float normalizedAfterEightFrames;  // still running, or re-entered at the end of every frame
  };
  // The frame that enters Dead adds no time to it. Left alone, eight frames then give 8 x 0.125 =
  // 1; with re-entry allowed, each frame starts the state over and the time reads 0. The two cases
  // use different file names because a loaded controller is shared by name.
  for (const Case& c : {Case{false, 1.0f}, Case{true, 0.f}}) {
    SCOPED_TRACE(c.toSelf ? "to self" : "not to self");
    const std::string name = std::string("animators/Any") + (c.toSelf ? "Self" : "");
    Write(name + ".json", std::string(R"({
      "parameters": [{"name": "Dead", "type": "bool"}, {"name": "Walk", "type": "trigger"}],
      "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Walk"}, {"name": "Dead", "length": 1}],
        "transitions": [
          {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Walk", "mode": "if"}]},
          {"from": "any", "to": "Dead", "conditions": [{"parameter": "Dead", "mode": "if"}],
           "canTransitionToSelf": )") + (c.toSelf ? "true" : "false") + "}]}]}");
    Animator* a = Spawn(name);
    a->SetTrigger("Walk");
    Step();
    // Stops the test if Walk was not reached, since the remaining checks would then start from
    // Idle and show less than they claim.
    ASSERT_TRUE(a->IsName(0, "Walk"));
    a->SetBool("Dead", true);
    Step();
    EXPECT_TRUE(a->IsName(0, "Dead"));
    Step(8);
    EXPECT_TRUE(a->IsName(0, "Dead"));
    EXPECT_FLOAT_EQ(a->GetNormalizedTime(0), c.normalizedAfterEightFrames);
  }
}

TEST_F(AnimatorTest, TransitionLastsItsDurationAndCrossFadesThePose) {
  // Each clip holds a single key, so its pose is constant and any change in the arm's height comes
  // from the fade. The length must be given: a lone key at time 0 leaves a clip with no length,
  // which the load error test expects to be refused.
  Write("animations/ArmLow.json", R"({"length": 1, "tracks": {"Body/Arm": {"position": [[0, [0, 0, 0]]]}}})");
  Write("animations/ArmHigh.json", R"({"length": 1, "tracks": {"Body/Arm": {"position": [[0, [0, 2, 0]]]}}})");
  Write("animators/Fade.json", R"({
    "parameters": [{"name": "Go", "type": "trigger"}],
    "layers": [{"name": "Base",
      "states": [{"name": "Idle", "clip": "animations/ArmLow"}, {"name": "Walk", "clip": "animations/ArmHigh"}],
      "transitions": [{"from": "Idle", "to": "Walk", "duration": 0.5,
                       "conditions": [{"parameter": "Go", "mode": "if"}]}]}]})");
  Animator* a = Spawn("animators/Fade");
  GameObject* arm = a->gameObject().Find("Body/Arm");
  a->SetTrigger("Go");
  // This frame takes the trigger and starts the fade at zero progress. The source state stays the
  // current one, and Walk is reported as the next, until the fade is over.
  Step();
  EXPECT_TRUE(a->IsInTransition(0));
  EXPECT_EQ(a->GetCurrentStateName(0), "Idle");
  EXPECT_EQ(a->GetNextStateName(0), "Walk");
  Step(2);  // a quarter second of half a second: half-way
  EXPECT_TRUE(a->IsInTransition(0));
  // Progress is 0.25 / 0.5 = 0.5, so the height is half-way between 0 and 2.
  EXPECT_NEAR(arm->transform().localPosition().y, 1.f, 1e-4f);
  // 0.375 of 0.5 seconds is still inside the fade; the next frame reaches 0.5 exactly and ends it,
  // which makes Walk current and clears the next name.
  Step();
  EXPECT_TRUE(a->IsInTransition(0));
  Step();
  EXPECT_FALSE(a->IsInTransition(0));
  EXPECT_TRUE(a->IsName(0, "Walk"));
  EXPECT_EQ(a->GetNextStateName(0), "");
  EXPECT_NEAR(arm->transform().localPosition().y, 2.f, 1e-4f);
}

// --- events -------------------------------------------------------------------------------------

const char* kSwing = R"({
  "layers": [{"name": "Base", "states": [{"name": "Swing", "length": %LENGTH%, "events": [
    {"time": 0.75, "function": "OnSay", "text": "grr"},
    {"time": 0.25, "function": "OnStep"},
    {"time": 0.5, "function": "OnHitFrame", "int": 7},
    {"time": 1, "function": "OnPush", "float": 2.5},
    {"time": 0.5, "function": "NobodyAnswersThis"}]}]}]})";

// Fills in the state's length in seconds. The 8 is the number of characters in %LENGTH%. The text
// must contain that mark: without it find returns npos and replace throws std::out_of_range. Event
// times are fractions of the state, so they need no change.
std::string WithLength(std::string text, const std::string& length) {
  text.replace(text.find("%LENGTH%"), 8, length);
  return text;
}

TEST_F(AnimatorTest, EventsCallTheirOperationOncePerPassWithTheirArgument) {
  Write("animators/Swing.json", WithLength(kSwing, "1"));
  Animator* a = Spawn("animators/Swing");
  Step(8);  // one cycle, frames landing exactly on every event time
  // The file lists OnSay at 0.75 first, yet calls come in order of time: frame 2 is 0.25, frame 4
  // is 0.5, frame 6 is 0.75 and frame 8 is 1. The event that no method answers shares time 0.5
  // with OnHitFrame and must not disturb it.
  EXPECT_THAT(listener->calls, ElementsAre("OnStep", "OnHitFrame:7", "OnSay:grr", "OnPush:2.50"));
  Step(8);
  // Frame 8 ended exactly on the seam between two cycles. Eight calls after two cycles show that
  // the event at time 1 is neither lost there nor fired again at the start of the next one.
  EXPECT_EQ(listener->calls.size(), 8u);
  EXPECT_THAT(std::vector<std::string>(listener->calls.begin() + 4, listener->calls.end()),
              ElementsAre("OnStep", "OnHitFrame:7", "OnSay:grr", "OnPush:2.50"));
  EXPECT_FLOAT_EQ(a->GetNormalizedTime(0), 2.f);
}

TEST_F(AnimatorTest, BigStepFiresEveryEventPassedOnceAndInOrder) {
  Write("animators/FastSwing.json", WithLength(kSwing, "0.2"));
  Spawn("animators/FastSwing");
  Step(1, 0.3f);  // one and a half cycles: OnStep and OnHitFrame are passed twice
  // 0.3 / 0.2 = 1.5, so 0.25 and 0.5 come round again as 1.25 and 1.5. The list still has four
  // calls and not six: within one step an event fires at most once, however often it is passed.
  EXPECT_THAT(listener->calls, ElementsAre("OnStep", "OnHitFrame:7", "OnSay:grr", "OnPush:2.50"));
}

// --- freezing and bad input ---------------------------------------------------------------------

TEST_F(AnimatorTest, DisabledAnimatorIsFrozen) {
  // No length is given, so the clip lasts until its last key at 1 second, and two frames make a
  // quarter of it.
  Write("animations/Raise.json", R"({"tracks": {"Body/Arm": {"position": [[0, [0, 0, 0]], [1, [0, 2, 0]]]}}})");
  Write("animators/Raise.json", R"({"layers": [{"name": "Base", "states": [
    {"name": "Raise", "clip": "animations/Raise", "events": [{"time": 0.5, "function": "OnStep"}]}]}]})");
  Animator* a = Spawn("animators/Raise");
  GameObject* arm = a->gameObject().Find("Body/Arm");
  Step(2);
  // The height at 0.25, kept so that the frozen frames can be compared with what was really
  // applied.
  const float y = arm->transform().localPosition().y;
  a->SetEnabled(false);
  // Eight frames would carry a running animator from 0.25 to 1.25, past the event at 0.5, so a
  // clock that still ran would show in the calls, the time and the pose.
  Step(8);
  EXPECT_TRUE(listener->calls.empty());
  EXPECT_FLOAT_EQ(a->GetNormalizedTime(0), 0.25f);
  EXPECT_FLOAT_EQ(arm->transform().localPosition().y, y);
  a->SetEnabled(true);
  Step(2);
  // The clock goes on from where it stopped: 0.25 plus two frames is 0.5, exactly on the event.
  // The disabled second is not caught up.
  EXPECT_THAT(listener->calls, ElementsAre("OnStep"));
}

TEST_F(AnimatorTest, UnknownParameterNamesAndKindsAreIgnored) {
  Write("animators/Walk.json", R"({
    "parameters": [{"name": "Speed", "type": "float", "default": 0.25}, {"name": "Hit", "type": "trigger"}],
    "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Walk"}],
      "transitions": [{"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Hit", "mode": "if"}]}]}]})");
  Animator* a = Spawn("animators/Walk");
  // Speed is a float and Hit a trigger, so each call up to the Step has either an unknown name or
  // the wrong kind. None of them may change a value.
  a->SetFloat("Sped", 3);
  a->SetBool("Speed", true);
  a->SetInteger("Speed", 9);
  a->SetTrigger("Speed");
  a->SetBool("Hit", true);  // a trigger is set with SetTrigger only
  a->SetTrigger("Nobody");
  a->ResetTrigger("Nobody");
  // Gives the transition a chance to fire. Had SetBool managed to set Hit, the layer would now be
  // in Walk and not in Idle.
  Step();
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.25f);
  // Reading with the wrong kind gives zero, not the float 0.25 converted.
  EXPECT_EQ(a->GetInteger("Speed"), 0);
  EXPECT_FLOAT_EQ(a->GetFloat("Nobody"), 0.f);
  EXPECT_FALSE(a->GetBool("Nobody"));
  EXPECT_FALSE(a->HasParameter("Nobody"));
  EXPECT_TRUE(a->IsName(0, "Idle"));
  // First a state that does not exist, then a real state on a layer that does not. Both leave
  // layer 0 where it was.
  a->Play("NoSuchState");
  a->Play("Walk", 7);
  EXPECT_TRUE(a->IsName(0, "Idle"));
  // Layer numbers outside the range, above or below, give an empty name or false.
  EXPECT_EQ(a->GetCurrentStateName(3), "");
  EXPECT_FALSE(a->IsInTransition(-1));

  // An animator without a controller answers the same way.
  engine::World::Scope scope(world());
  // With no controller there are no layers and no parameters, so setting, playing and stepping
  // must all pass without effect.
  Animator* bare = world().CreateObject("Bare")->AddComponent<Animator>();
  bare->SetTrigger("Hit");
  bare->Play("Walk");
  Step();
  EXPECT_EQ(bare->layerCount(), 0);
  EXPECT_FALSE(bare->GetBool("Hit"));
  EXPECT_EQ(bare->GetCurrentStateName(0), "");
}

// --- poses --------------------------------------------------------------------------------------

TEST_F(AnimatorTest, ClipMovesAndTurnsANamedChild) {
  Write("animations/Reach.json", R"({"tracks": {"Body/Arm": {
    "position": [[0, [0, 0, 0]], [1, [0, 2, 0]]],
    "rotation": [[0, [0, 0, 0]], [1, [0, 90, 0]]]}}})");
  Write("animators/Reach.json",
        R"({"layers": [{"name": "Base", "states": [{"name": "Reach", "clip": "animations/Reach", "loop": false}]}]})");
  Animator* a = Spawn("animators/Reach");
  GameObject* arm = a->gameObject().Find("Body/Arm");
  GameObject* body = a->gameObject().Find("Body");
  // Body is moved by hand because it is on the path to the animated arm but has no track itself.
  // If the animator wrote poses to every object on the path, the 5 would be lost.
  body->transform().SetLocalPosition({5, 0, 0});
  // Four frames are half of the one-second clip: half of 2 in height and half of the 90 degree
  // turn.
  Step(4);
  EXPECT_NEAR(arm->transform().localPosition().y, 1.f, 1e-4f);
  EXPECT_NEAR(engine::math::Angle(arm->transform().localRotation(), engine::math::Identity()), 45.f, 1e-2f);
  EXPECT_FLOAT_EQ(body->transform().localPosition().x, 5.f);  // no track: left alone
  // Twelve frames make 1.5 seconds. A looping clip would be back at half-way with height 1, so
  // height 2 and 90 degrees tell the two apart.
  Step(8);  // past the end of a clip that does not loop: its last key holds
  EXPECT_NEAR(arm->transform().localPosition().y, 2.f, 1e-4f);
  EXPECT_NEAR(engine::math::Angle(arm->transform().localRotation(), engine::math::Identity()), 90.f, 1e-2f);
}

// The lower layer holds the arm at height 0 with a 30 degree turn and the upper one at height 2
// with no rotation. Both clips are constant, so the weight alone decides the result.
TEST_F(AnimatorTest, LayerBlendsOverTheOnesBeforeItByItsWeight) {
  Write("animations/Low.json", R"({"length": 1, "tracks": {"Body/Arm": {
    "position": [[0, [0, 0, 0]]], "rotation": [[0, [0, 30, 0]]]}}})");
  Write("animations/High.json", R"({"length": 1, "tracks": {"Body/Arm": {"position": [[0, [0, 2, 0]]]}}})");
  Write("animators/Layers.json", R"({"layers": [
    {"name": "Legs", "states": [{"name": "Walk", "clip": "animations/Low"}]},
    {"name": "Arms", "weight": 0.5, "states": [{"name": "Raise", "clip": "animations/High"}]}]})");
  Animator* a = Spawn("animators/Layers");
  GameObject* arm = a->gameObject().Find("Body/Arm");
  EXPECT_EQ(a->GetLayerIndex("Arms"), 1);
  struct Case {
    float weight, y;
  };
  // The height is 2 times the weight: 0.5 gives 1, 1 gives 2 and 0 leaves the lower layer's 0. A
  // weight of 7 is limited to 1 and gives 2, not 14.
  for (const Case& c : {Case{0.5f, 1.f}, Case{1.f, 2.f}, Case{0.f, 0.f}, Case{7.f, 2.f}}) {
    SCOPED_TRACE(c.weight);
    a->SetLayerWeight(1, c.weight);
    Step();
    EXPECT_NEAR(arm->transform().localPosition().y, c.y, 1e-4f);
    // The upper layer has no rotation track: the lower layer's turn shows through.
    EXPECT_NEAR(engine::math::Angle(arm->transform().localRotation(), engine::math::Identity()), 30.f, 1e-2f);
  }
  // The last case asked for 7, so reading back 1 shows that the limit is applied to the stored
  // weight as well.
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 1.f);
}

TEST_F(AnimatorTest, PlayJumpsToAStateAndEndsATransition) {
  Write("animators/Jump.json", R"({
    "parameters": [{"name": "Go", "type": "trigger"}],
    "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Walk"}, {"name": "Dead", "length": 2}],
      "transitions": [{"from": "Idle", "to": "Walk", "duration": 1, "conditions": [{"parameter": "Go", "mode": "if"}]}]}]})");
  Animator* a = Spawn("animators/Jump");
  a->SetTrigger("Go");
  Step();
  // The fade lasts a full second, so one frame leaves it running. Without that, the check that
  // Play ends a transition would prove nothing.
  ASSERT_TRUE(a->IsInTransition(0));
  // Play takes effect at once: the checks that follow read the new state and its start time before
  // any frame has run.
  a->Play("Dead", 0, 0.5f);
  EXPECT_FALSE(a->IsInTransition(0));
  EXPECT_TRUE(a->IsName(0, "Dead"));
  EXPECT_FLOAT_EQ(a->GetNormalizedTime(0), 0.5f);
  Step(2);  // a quarter second of a two-second state
  // Two frames are 0.25 seconds, or 0.125 of a two-second state, added to the 0.5 that Play
  // started from.
  EXPECT_FLOAT_EQ(a->GetNormalizedTime(0), 0.625f);
}

TEST_F(AnimatorTest, AuthoredAnimatorLoadsItsControllerOncePerDevice) {
  // Track paths start at the animator's own object. Here the arm is a direct child of the door, so
  // the path is "Arm" and not "Body/Arm".
  Write("animations/Reach.json", R"({"tracks": {"Arm": {"position": [[0, [0, 0, 0]], [1, [0, 2, 0]]]}}})");
  Write("animators/Door.json",
        R"({"layers": [{"name": "Base", "states": [{"name": "Open", "clip": "animations/Reach"}]}]})");
  Write("templates/Door.json", R"({"name": "Door", "children": [{"name": "Arm"}],
    "components": [{"type": "Animator", "Controller": "animators/Door", "Speed": 2}]})");
  // Stays open for the whole test, because Instantiate and LoadAnimatorController take no world
  // argument.
  engine::World::Scope scope(world());
  std::string error;
  engine::Prefab door = world().assets().LoadTemplate("templates/Door", error);
  ASSERT_TRUE(door) << error;
  GameObject* made = engine::Instantiate(door);
  Animator* a = made->GetComponent<Animator>();
  ASSERT_NE(a, nullptr);
  // Compares addresses, not contents: loading the same name again must return the very controller
  // that the template already holds.
  EXPECT_EQ(a->controller(), engine::LoadAnimatorController("animators/Door").controller().get());
  EXPECT_FLOAT_EQ(a->speed(), 2.f);
  Step(2);  // a quarter second at twice the speed
  // Two frames at speed 2 advance the clip by 0.5 of its one second, which puts the arm at half of
  // 2.
  EXPECT_NEAR(made->Find("Arm")->transform().localPosition().y, 1.f, 1e-4f);
}

// --- load errors --------------------------------------------------------------------------------

TEST_F(AnimatorTest, LoadErrorsNameTheFileAndTheField) {
  // Every fragment in expected must occur somewhere in the message. Two are used where the text
  // between them is left open.
  struct Case {
    std::string controller;  // the text of animators/Bad.json
    std::vector<const char*> expected;
  };
  const char* states = R"("states": [{"name": "Idle"}, {"name": "Walk"}])";
  // Wraps the given text in a controller with the states Idle and Walk and the parameters Speed
  // and Hit. The text follows the states list inside the layer, so it has to begin with a comma.
  auto layer = [&](const std::string& rest) {
    return std::string(R"({"parameters": [{"name": "Speed", "type": "float"}, {"name": "Hit", "type": "trigger"}],
      "layers": [{"name": "Base", )") + states + rest + "}]}";
  };
  // Each text is meant to have one fault, apart from the two parameter rows, which also have no
  // layers. They expect the parameter's message, so parameters must be checked before the empty
  // layer list. Indices in messages count from 0: "key 1" is the second key.
  const std::vector<Case> cases = {
      {"{ not json", {"animators/Bad.json:", "not valid JSON"}},
      {R"({"layers": []})", {"animators/Bad.json: field 'layers': a controller needs a layer"}},
      {R"({"parameters": [{"name": "Speed", "type": "double"}], "layers": []})",
       {"animators/Bad.json: parameter 'Speed': field 'type': 'double'"}},
      {R"({"parameters": [{"name": "Speed", "type": "int", "default": 0.5}], "layers": []})",
       {"parameter 'Speed': field 'default': expected an integer"}},
      {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "sped": 2}]}]})",
       {"animators/Bad.json: layer 'Base': state 'Idle': unknown field 'sped'"}},
      {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "speed": "fast"}]}]})",
       {"layer 'Base': state 'Idle': field 'speed': expected a number"}},
      {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "events": [{"time": 1.5, "function": "F"}]}]}]})",
       {"layer 'Base': state 'Idle': event 0: field 'time': 1.5 is outside 0..1"}},
      {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "events": [{"time": 0.5, "function": "F", "int": 1, "text": "a"}]}]}]})",
       {"state 'Idle': event 0: field 'text': an event takes one argument at most"}},
      {R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Idle"}]}]})",
       {"layer 'Base': state 'Idle': the name is used twice"}},
      {R"({"layers": [{"name": "Base", "defaultState": "Run", "states": [{"name": "Idle"}]}]})",
       {"layer 'Base': field 'defaultState': no state is named 'Run'"}},
      {layer(R"(, "transitions": [{"from": "Idle", "to": "Run", "hasExitTime": true}])"),
       {"layer 'Base': transition 0: field 'to': no state is named 'Run'"}},
      {layer(R"(, "transitions": [{"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Fast", "mode": "if"}]}])"),
       {"layer 'Base': transition 0: condition 0: field 'parameter': no parameter is named 'Fast'"}},
      {layer(R"(, "transitions": [{"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Speed", "mode": "if"}]}])"),
       {"condition 0: field 'mode': 'if' does not apply to parameter 'Speed'"}},
      {layer(R"(, "transitions": [{"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Speed", "mode": "greater"}]}])"),
       {"condition 0: field 'threshold': missing"}},
      {layer(R"(, "transitions": [{"from": "Idle", "to": "Walk"}])"),
       {"transition 0: field 'conditions': a transition needs a condition or an exit time"}},
      {layer(R"(, "transitions": [{"from": "any", "to": "Walk", "hasExitTime": true}])"),
       {"transition 0: field 'hasExitTime': a transition from any state has no exit time"}},
      {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "clip": "animations/Broken"}]}]})",
       {"animators/Bad.json: layer 'Base': state 'Idle': field 'clip': ", "animations/Broken.json: track 'Arm': field 'position': key 1: times must increase"}},
      {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "clip": "animations/Missing"}]}]})",
       {"state 'Idle': field 'clip': ", "animations/Missing.json: cannot be read"}},
      {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "clip": "../outside"}]}]})",
       {"state 'Idle': field 'clip': '../outside' is not an asset name"}},
      {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "clip": "animations/Flat"}]}]})",
       {"animations/Flat.json: field 'length': a clip needs a length above 0"}},
      // A length a double holds but a float does not would become an endless clip.
      {R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "clip": "animations/Endless"}]}]})",
       {"animations/Endless.json: field 'length': expected a number of seconds above 0"}},
  };
  // The clips must be on disk before the loop loads the controllers that name them.
  // animations/Missing is deliberately not written.
  Write("animations/Endless.json", R"({"length": 1e300, "tracks": {"Arm": {"rotation": [[0, [0, 0, 0]]]}}})");
  // Both keys are at 0.5, which checks that equal times are refused as well as falling ones.
  Write("animations/Broken.json", R"({"tracks": {"Arm": {"position": [[0.5, [0, 0, 0]], [0.5, [0, 1, 0]]]}}})");
  // With no length given and the last key at 0, the length would come out as 0.
  Write("animations/Flat.json", R"({"tracks": {"Arm": {"rotation": [[0, [0, 0, 0]]]}}})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controller);
    // The same name is rewritten for each case. This works only as long as a failed load is not
    // remembered; otherwise later cases would get the first case's message.
    Write("animators/Bad.json", c.controller);
    const std::string error = LoadError("animators/Bad");
    for (const char* fragment : c.expected) EXPECT_THAT(error, HasSubstr(fragment));
  }
  EXPECT_THAT(LoadError("animators/Nowhere"), HasSubstr("animators/Nowhere.json: cannot be read"));
}

TEST_F(AnimatorTest, TemplateNamingABrokenControllerFailsToLoad) {
  // The loop value is the number 1, which must not be taken for true.
  Write("animators/Bad.json", R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "loop": 1}]}]})");
  Write("templates/Zombie.json",
        R"({"name": "Zombie", "components": [{"type": "Animator", "Controller": "animators/Bad"}]})");
  engine::World::Scope scope(world());
  std::string error;
  EXPECT_FALSE(world().assets().LoadTemplate("templates/Zombie", error));
  // The message has to lead from the outside in: the template file, the component's field, then
  // the controller file with its layer, state and field. Without the first two, an author could
  // not tell which template uses the broken controller.
  EXPECT_THAT(error, HasSubstr("templates/Zombie.json"));
  EXPECT_THAT(error, HasSubstr("field 'Controller'"));
  EXPECT_THAT(error, HasSubstr("animators/Bad.json: layer 'Base': state 'Idle': field 'loop': expected true or false"));
}

}  // namespace
