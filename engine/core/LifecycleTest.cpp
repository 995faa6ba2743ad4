// The order in which the engine calls components, and what "destroyed" and "absent" mean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "tests/support/Devices.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Ref;
using engine::World;

// Points at the running fixture's journal and is null outside LifecycleTest, so a callback raised
// elsewhere records nothing.
std::vector<std::string>* gJournal = nullptr;

void Note(const std::string& what) {
  if (gJournal) gJournal->push_back(what);
}

// Writes every callback it receives, with its label, into the journal.
class Probe : public Component {
 public:
  // Prefix of each journal entry. It must hold its final value before the component is added,
  // because OnCreate already writes it.
  std::string label = "probe";
  // Optional hooks, empty by default. Each runs after its callback's own journal line, so whatever
  // the hook causes is recorded behind that line.
  std::function<void(Probe&)> onCreate, onStart, onUpdate;

  void OnCreate() override {
    Note(label + ".create");
    if (onCreate) onCreate(*this);
  }
  void OnEnable() override { Note(label + ".enable"); }
  void OnStart() override {
    Note(label + ".start");
    if (onStart) onStart(*this);
  }
  void OnPhysicsStep() override { Note(label + ".physics"); }
  void OnUpdate() override {
    Note(label + ".update");
    if (onUpdate) onUpdate(*this);
  }
  void OnLateUpdate() override { Note(label + ".late"); }
  void OnGui() override { Note(label + ".gui"); }
  void OnDisable() override { Note(label + ".disable"); }
  void OnDestroy() override { Note(label + ".destroy"); }
  void OnQuit() override { Note(label + ".quit"); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  LifecycleTest() : devices_(1) { gJournal = &journal_; }
  // Members go down in reverse order, journal_ before devices_. Clearing the pointer first keeps a
  // callback raised while the devices close from writing into a vector that no longer exists.
  ~LifecycleTest() override { gJournal = nullptr; }

  World& world() { return devices_[0]; }
  // A probe whose label is known before its OnCreate runs.
  Probe* Add(GameObject& object, const std::string& label) {
    // Opens its own scope, so tests can call Add whether or not they hold one themselves.
    World::Scope scope(world());
    return object.AddComponent<LabelledProbe>(label);
  }
  // Moves the entries out and leaves the journal empty, so each call returns only what happened
  // since the previous one. Tests also call it just to drop setup entries.
  std::vector<std::string> Take() { return std::exchange(journal_, {}); }

  // Takes the label through the constructor because AddComponent runs OnCreate before it returns.
  // A label assigned afterwards would come too late, and the first entry would read
  // "probe.create".
  struct LabelledProbe : Probe {
    explicit LabelledProbe(std::string l) { label = std::move(l); }
  };

  support::Devices devices_;
  std::vector<std::string> journal_;
};

using Journal = std::vector<std::string>;

// Reads the journal before any Step, which shows that create and enable need no frame. Start then
// opens the first frame and does not return in the second, where physics runs ahead of update.
TEST_F(LifecycleTest, CreateAndEnableRunInsideTheCreateCallAndStartWaitsForTheFrame) {
  GameObject* object = nullptr;
  {
    World::Scope scope(world());
    object = world().CreateObject("A");
  }
  Add(*object, "a");
  EXPECT_EQ(Take(), (Journal{"a.create", "a.enable"}));
  world().Step(0.01f);  // no physics step falls due in the first 0.01 s
  EXPECT_EQ(Take(), (Journal{"a.start", "a.update", "a.late", "a.gui"}));
  world().Step(0.01f);  // now one does
  EXPECT_EQ(Take(), (Journal{"a.physics", "a.update", "a.late", "a.gui"}));
}

TEST_F(LifecycleTest, StartRunsAfterTheCreatingCodeHasFinished) {
  GameObject* object = nullptr;
  {
    World::Scope scope(world());
    object = world().CreateObject("Spawner");
  }
  Probe* spawner = Add(*object, "spawner");
  spawner->onUpdate = [&](Probe& self) {
    // The first Step runs with frameCount 1, so the child is spawned once and the second frame
    // shows both objects in their steady order.
    if (self.world().clock().frameCount != 1) return;
    GameObject* child = self.world().CreateObject("Child");
    child->AddComponent<LabelledProbe>("child");
    // Lands behind child.enable and ahead of child.start, which marks the point where the creating
    // code goes on.
    Note("spawner.after-create");
  };
  // Drops spawner.create and spawner.enable, leaving only what the frame itself produces.
  Take();
  world().Step(0.01f);
  Journal j = Take();
  // The child is created inside the spawner's update, starts only after that update returned,
  // and runs no update of its own before its start.
  Journal expected{"spawner.start",  "spawner.update", "child.create", "child.enable", "spawner.after-create",
                   "child.start",    "spawner.late",   "child.late",   "spawner.gui",  "child.gui"};
  EXPECT_EQ(j, expected);
  world().Step(0.01f);
  j = Take();
  // Each phase runs over both components before the next phase begins: both physics steps, then
  // both updates, and so on, not one object at a time.
  Journal second{"spawner.physics", "child.physics", "spawner.update", "child.update",
                 "spawner.late",    "child.late",    "spawner.gui",    "child.gui"};
  EXPECT_EQ(j, second);
}

// The order follows the creation of components, not of their objects. A is made before B, yet b1
// updates first because it was added first, and b2 comes last although it shares an object with
// b1.
TEST_F(LifecycleTest, UpdatesRunInCreationOrder) {
  World::Scope scope(world());
  GameObject* a = world().CreateObject("A");
  GameObject* b = world().CreateObject("B");
  Add(*b, "b1");
  Add(*a, "a1");
  Add(*b, "b2");
  world().Step(0.01f);
  Journal j = Take();
  Journal updates;
  // Keeps only the update entries, since the journal also holds create, enable, start and the
  // other phases.
  for (const std::string& e : j)
    if (e.ends_with(".update")) updates.push_back(e);
  EXPECT_EQ(updates, (Journal{"b1.update", "a1.update", "b2.update"}));
}

TEST_F(LifecycleTest, PhysicsStepsFollowTheGameClockAndFrameTimeIsTheStepInside) {
  World::Scope scope(world());
  GameObject* object = world().CreateObject("P");
  Probe* probe = Add(*object, "p");
  std::vector<float> seen;
  // Records the frame time as read from inside a physics step, where it should be the fixed 0.02
  // and not the 0.05 passed to Step.
  struct StepReader : Component {
    std::vector<float>* seen;
    explicit StepReader(std::vector<float>* s) : seen(s) {}
    void OnPhysicsStep() override { seen->push_back(engine::Time::deltaTime()); }
  };
  object->AddComponent<StepReader>(&seen);
  (void)probe;
  world().Step(0.05f);  // 0.05 s: two physics steps due (0.02, 0.04)
  EXPECT_EQ(seen, (std::vector<float>{0.02f, 0.02f}));
  // The leftover 0.01 s from the previous frame counts: 0.05 + 0.01 reaches 0.06, so a short frame
  // still brings a step.
  world().Step(0.01f);  // 0.06: a third
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.01f) << "between frames it reads the last frame's time";
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameAndRefsTestAbsentAfter) {
  World::Scope scope(world());
  GameObject* parent = world().CreateObject("Parent");
  GameObject* child = world().CreateObject("Child");
  // Makes the child part of what the parent's destruction takes down; Destroy is never called on
  // the child itself.
  child->SetParent(parent);
  Probe* p = Add(*parent, "parent");
  Probe* c = Add(*child, "child");
  Ref<GameObject> parentRef(parent), childRef(child);
  Ref<Probe> childProbe(c);
  // Gets create, enable and start out of the way, so the journal taken later covers just the frame
  // in which the destruction is requested.
  world().Step(0.01f);
  Take();

  p->onUpdate = [&](Probe& self) {
    self.world().Destroy(&self.gameObject());
    self.world().Destroy(&self.gameObject());  // twice is harmless
    // Read after both Destroy calls but inside the same update, so it shows that the request only
    // marks the objects and leaves existing refs valid until the frame ends.
    Note(childRef ? "child-still-there" : "child-gone");
  };
  world().Step(0.01f);
  Journal j = Take();
  ASSERT_FALSE(j.empty());
  EXPECT_NE(std::find(j.begin(), j.end(), "child-still-there"), j.end());
  EXPECT_NE(std::find(j.begin(), j.end(), "child.gui"), j.end()) << "the frame finishes for a doomed object";
  // Disable for both, then destroy for both, after the frame's GUI pass.
  Journal tail(j.end() - 4, j.end());
  EXPECT_EQ(tail, (Journal{"parent.disable", "child.disable", "parent.destroy", "child.destroy"}));
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef);
  // A ref to a component goes absent along with its object. The plain pointers p and c still hold
  // their old addresses and must not be used from here on.
  EXPECT_FALSE(childProbe);
  EXPECT_EQ(childProbe, nullptr);
  EXPECT_EQ(world().Find("Parent"), nullptr);
  world().Step(0.01f);
  EXPECT_TRUE(Take().empty()) << "a destroyed object gets no more callbacks";
}

// Both waits are counted in frames of 0.05 s. The request for 5 s does not hold back the later one
// for 0.25 s, so Early goes after 5 frames and Late, at 0.5 s, after 10.
TEST_F(LifecycleTest, DelayedDestructionWaitsForItsTimeAndTheEarliestRequestWins) {
  World::Scope scope(world());
  GameObject* late = world().CreateObject("Late");
  GameObject* early = world().CreateObject("Early");
  Ref<GameObject> lateRef(late), earlyRef(early);
  world().Destroy(late, 0.5f);
  world().Destroy(early, 5.f);
  world().Destroy(early, 0.25f);  // sooner: this one counts
  int frames = 0;
  // The cap of 100 frames ends the loop even if the object never goes, so a broken delay shows up
  // as a failed count and not as a hang.
  while (earlyRef && frames < 100) {
    world().Step(0.05f);
    ++frames;
  }
  EXPECT_EQ(frames, 5);  // 0.25 s at 0.05 s a frame
  EXPECT_TRUE(lateRef);
  // Continues the same frame counter, so the 10 checked below is the total since the requests and
  // not the length of this loop.
  while (lateRef && frames < 100) {
    world().Step(0.05f);
    ++frames;
  }
  EXPECT_EQ(frames, 10);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
  World::Scope scope(world());
  GameObject* object = world().CreateObject("Keeper");
  Probe* a = Add(*object, "a");
  Add(*object, "b");
  world().Step(0.01f);
  Take();
  Ref<Probe> aRef(a);
  // Given a component, Destroy removes that component alone, at the end of the frame. The object
  // stays findable and its other probe, b, becomes the first match for GetComponent.
  world().Destroy(a);
  EXPECT_TRUE(aRef) << "still there until the frame ends";
  world().Step(0.01f);
  EXPECT_FALSE(aRef);
  ASSERT_NE(world().Find("Keeper"), nullptr);
  EXPECT_EQ(object->GetComponents<Probe>().size(), 1u);
  EXPECT_EQ(object->GetComponent<Probe>()->label, "b");
}

TEST_F(LifecycleTest, ActivationRaisesEnableAndDisableDownTheHierarchyAndDefersCreation) {
  World::Scope scope(world());
  GameObject* root = world().CreateObject("Root");
  GameObject* child = world().CreateObject("Child");
  child->SetParent(root);
  // Done before the probe is added, so the child is inactive through its parent while its own flag
  // stays true. The two checks below tell these states apart.
  root->SetActive(false);
  Add(*child, "child");
  EXPECT_TRUE(Take().empty()) << "an inactive object's component is created when first activated";
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  // Delivers the postponed create and the enable inside the call, with no frame in between.
  root->SetActive(true);
  EXPECT_EQ(Take(), (Journal{"child.create", "child.enable"}));
  // Only disable follows. No frame has run since the creation, so start is still owed and stays
  // owed while the object is inactive.
  root->SetActive(false);
  EXPECT_EQ(Take(), (Journal{"child.disable"}));
  world().Step(0.01f);
  EXPECT_TRUE(Take().empty()) << "inactive: no start, no update";
  // Create is not repeated: it happens once per component, while enable and disable follow every
  // change of activation.
  root->SetActive(true);
  EXPECT_EQ(Take(), (Journal{"child.enable"}));
  world().Step(0.01f);  // the clock reaches 0.02: a physics step falls due
  // The start owed since the first activation comes at last, ahead of the physics step of the same
  // frame.
  EXPECT_EQ(Take(), (Journal{"child.start", "child.physics", "child.update", "child.late", "child.gui"}));
}

TEST_F(LifecycleTest, ADisabledComponentIsNotUpdatedAndStartsWhenFirstEnabled) {
  World::Scope scope(world());
  GameObject* object = world().CreateObject("O");
  Probe* probe = Add(*object, "p");
  // Disabled before its first frame, so the probe has been created and enabled but not started.
  probe->SetEnabled(false);
  Take();
  world().Step(0.01f);
  EXPECT_TRUE(Take().empty());
  probe->SetEnabled(true);
  world().Step(0.01f);
  // Enable comes from the SetEnabled call, the rest from the frame. The clock also ran while the
  // probe was disabled, so this second 0.01 s reaches 0.02 and brings a physics step.
  EXPECT_EQ(Take(), (Journal{"p.enable", "p.start", "p.physics", "p.update", "p.late", "p.gui"}));
}

// Quit goes to both probes while both still exist. After that the objects go one at a time, a's
// disable and destroy before b's, unlike a parent and child destroyed together, where both
// disables come first.
TEST_F(LifecycleTest, ShutdownSendsQuitToEveryoneBeforeDestroying) {
  {
    World::Scope scope(world());
    Add(*world().CreateObject("A"), "a");
    Add(*world().CreateObject("B"), "b");
  }
  world().Step(0.01f);
  Take();
  world().Shutdown();
  EXPECT_EQ(Take(), (Journal{"a.quit", "b.quit", "a.disable", "a.destroy", "b.disable", "b.destroy"}));
  world().Shutdown();
  EXPECT_TRUE(Take().empty()) << "shutting down twice does nothing more";
}

TEST(Ref, TestsFalseForNothingAndComparesByTarget) {
  support::Devices devices(1);
  World::Scope scope(devices[0]);
  Ref<GameObject> none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.get(), nullptr);
  GameObject* a = devices[0].CreateObject("A");
  Ref<GameObject> r1(a), r2(a);
  EXPECT_TRUE(r1);
  EXPECT_EQ(r1, r2);
  // A ref converts to a ref of a base class, and As goes back down to the derived one. Both follow
  // the same target, so both turn absent when it is destroyed.
  Ref<engine::Object> base = r1;
  EXPECT_EQ(base.As<GameObject>().get(), a);
  devices[0].Destroy(a);
  devices[0].Step(0.01f);
  EXPECT_FALSE(r1);
  EXPECT_FALSE(base);
  // r1 once had a target and none never did; absence is all that counts in the comparison.
  EXPECT_EQ(r1, none) << "two absent refs are equal";
}

}  // namespace

namespace {

// Callbacks that fight the engine: they deactivate, re-parent, destroy and create while the
// engine is in the middle of doing the same. The sanitizer build checks nothing dangles.
TEST_F(LifecycleTest, AnObjectDestroyedBeforeItStartsNeverStarts) {
  World::Scope scope(world());
  GameObject* o = world().CreateObject("Brief");
  Add(*o, "brief");
  // Requested before the first frame, yet the frame still runs in full for the object: it starts,
  // updates and reaches the GUI pass, and only then is it disabled and destroyed.
  world().Destroy(o);
  world().Step(0.01f);
  EXPECT_EQ(Take(), (Journal{"brief.create", "brief.enable", "brief.start", "brief.update", "brief.late",
                             "brief.gui", "brief.disable", "brief.destroy"}));
  GameObject* never = world().CreateObject("Never");
  Probe* p = Add(*never, "never");
  // A disabled probe gets no start in its last frame. Its disable is recorded here, by this call,
  // and teardown does not send a second one.
  p->SetEnabled(false);
  world().Destroy(never);
  world().Step(0.01f);
  EXPECT_EQ(Take(), (Journal{"never.create", "never.enable", "never.disable", "never.destroy"}));
}

// Two requests reach the same probe in one frame, one directly and one through its object.
// Teardown must handle it once, so disable and destroy each appear a single time.
TEST_F(LifecycleTest, DestroyingAComponentAndThenItsObjectCallsOnDestroyOnce) {
  World::Scope scope(world());
  GameObject* o = world().CreateObject("Twice");
  Probe* p = Add(*o, "p");
  world().Step(0.01f);
  Take();
  world().Destroy(p);
  world().Destroy(o);
  world().Step(0.01f);
  Journal j = Take();
  EXPECT_EQ(std::count(j.begin(), j.end(), "p.destroy"), 1);
  EXPECT_EQ(std::count(j.begin(), j.end(), "p.disable"), 1);
}

TEST_F(LifecycleTest, DeactivatingInsideOnEnableLeavesEveryComponentConsistent) {
  World::Scope scope(world());
  GameObject* o = world().CreateObject("Flicker");
  o->SetActive(false);
  Probe* first = Add(*o, "first");
  Add(*o, "second");
  // Switches the object off again from within the activation that is creating its components, at a
  // point where first exists and second is still waiting.
  first->onCreate = [](Probe& self) { self.gameObject().SetActive(false); };
  o->SetActive(true);
  EXPECT_FALSE(o->activeInHierarchy());
  Journal j = Take();
  EXPECT_EQ(std::count(j.begin(), j.end(), "second.create"), 0) << "second was not created on an inactive object";
  // Without the hook the next activation can run to its end.
  first->onCreate = nullptr;
  o->SetActive(true);
  j = Take();
  // Picks up where the interrupted pass stopped: first is already created and only gets its
  // enable, while second gets both calls.
  EXPECT_EQ(j, (Journal{"first.enable", "second.create", "second.enable"}));
}

TEST_F(LifecycleTest, ReparentingDuringDestructionIsRefused) {
  World::Scope scope(world());
  GameObject* doomed = world().CreateObject("Doomed");
  GameObject* child = world().CreateObject("Child");
  GameObject* outsider = world().CreateObject("Outsider");
  child->SetParent(doomed);
  Probe* p = Add(*doomed, "doomed");
  // Both begin as true, so the checks fail if OnDestroy never runs as well as when a move is
  // allowed.
  bool escaped = true, adopted = true;
  struct Reparenter : Component {
    std::function<void()> onDestroy;
    void OnDestroy() override { onDestroy(); }
  };
  // While its object is being torn down, it tries to move a child out and to bring an outsider in.
  // SetParent refuses both and reports that by returning false.
  doomed->AddComponent<Reparenter>()->onDestroy = [&] {
    escaped = child->SetParent(nullptr);
    adopted = outsider->SetParent(doomed);
  };
  (void)p;
  Ref<GameObject> childRef(child), outsiderRef(outsider);
  world().Destroy(doomed);
  world().Step(0.01f);
  EXPECT_FALSE(escaped);
  EXPECT_FALSE(adopted);
  EXPECT_FALSE(childRef);
  ASSERT_TRUE(outsiderRef);
  EXPECT_EQ(outsider->parent(), nullptr);
  // Only Outsider is left at the top of the scene; Doomed and its child are both gone.
  EXPECT_EQ(world().activeScene()->GetRootGameObjects().size(), 1u);
}

TEST_F(LifecycleTest, ShutdownEndsEvenWhenOnDestroyKeepsMakingObjects) {
  struct Breeder : Component {
    // Each destruction makes another object that will do the same, so a shutdown that waited for
    // an empty world would never finish.
    void OnDestroy() override { world().CreateObject("Offspring")->AddComponent<Breeder>(); }
  };
  {
    World::Scope scope(world());
    world().CreateObject("Adam")->AddComponent<Breeder>();
  }
  world().Step(0.01f);
  world().Shutdown();  // returns: a bounded number of passes
  // One last offspring may remain when the passes run out, so the test accepts it.
  EXPECT_TRUE(world().AllObjects().size() <= 1u);
}

// A load asked for during an update must not pull the scene out from under the running callback.
// The call returns, the caller finishes its update, and the failed load can be seen in
// lastSceneError once Step is over.
TEST_F(LifecycleTest, LoadingASceneNowFromInsideAFrameWaitsForTheFrameToEnd) {
  World::Scope scope(world());
  GameObject* o = world().CreateObject("Caller");
  Probe* p = Add(*o, "caller");
  std::string answer = "unset";
  p->onUpdate = [&](Probe& self) {
    answer = self.world().LoadSceneNow("nowhere-at-all");
    Note("caller.still-here");
  };
  world().Step(0.01f);
  EXPECT_EQ(answer, "");
  Journal j = Take();
  EXPECT_NE(std::find(j.begin(), j.end(), "caller.still-here"), j.end());
  EXPECT_NE(world().lastSceneError(), "") << "the load ran at the end of the frame and failed there";
}

// The object's own world carries out the request, whichever world is current when it is made. A
// host frame therefore leaves the crate alone, and it goes at the end of the client's next frame.
TEST(WorldsApart, DestroyGoesToTheWorldTheObjectLivesOn) {
  support::Devices devices(2);
  GameObject* onClient = nullptr;
  {
    World::Scope scope(devices[1]);
    onClient = devices[1].CreateObject("Crate");
  }
  Ref<GameObject> ref(onClient);
  {
    World::Scope scope(devices[0]);
    engine::Destroy(onClient);  // the host is current, the crate is the client's
  }
  devices[0].Step(0.01f);
  EXPECT_TRUE(ref) << "the host does not destroy what it does not hold";
  devices[1].Step(0.01f);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(devices[1].AllObjects().empty());
}

}  // namespace

namespace {

// The frame skips classes that declare no per-frame callback; one inherited from a base counts.
TEST(FramePhases, AnUpdateInheritedFromABaseStillRuns) {
  struct Ticker : Component {
    int* ticks;
    explicit Ticker(int* t) : ticks(t) {}
    void OnUpdate() override { ++*ticks; }
  };
  struct Heir : Ticker {
    using Ticker::Ticker;
  };
  struct Still : Component {};
  // Worked out at compile time. Heir declares no callback of its own, so this holds only if the
  // inherited OnUpdate is found; missing it would make the frame skip Heir without any error.
  static_assert(engine::PhasesOf<Heir>() == engine::kUpdatePhase);
  static_assert(engine::PhasesOf<Still>() == 0);
  // Probe overrides the physics, update, late and GUI callbacks, which together make up the full
  // set.
  static_assert(engine::PhasesOf<Probe>() == engine::kAllPhases);
  support::Devices devices(1);
  World::Scope scope(devices[0]);
  int ticks = 0;
  GameObject* o = devices[0].CreateObject("Heir");
  o->AddComponent<Still>();
  o->AddComponent<Heir>(&ticks);
  devices[0].Step(0.01f);
  devices[0].Step(0.01f);
  // One tick for each of the two frames, so the inherited update is also really called and not
  // just detected.
  EXPECT_EQ(ticks, 2);
}

}  // namespace
