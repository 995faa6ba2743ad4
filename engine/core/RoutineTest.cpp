// Timed routines and repeating invocations: when they resume, and that they end with their owner.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "tests/support/Devices.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Ref;
using engine::Routine;
using engine::World;

// Offers one routine per situation under test. They leave traces in marks, steps or *counter, so a
// test can tell how far a routine got.
class Walker : public Component {
 public:
  std::vector<std::string> marks;
  bool gate = false;
  int steps = 0;

  // The frame count in the tag makes a resume that comes a frame early or late fail the
  // comparison.
  void Mark(const std::string& m) { marks.push_back(m + "@" + std::to_string(world().clock().frameCount)); }

  // Goes through four kinds of wait in turn; the physics wait is left to Stepper. Each mark after
  // the first directly follows a wait, so its frame is the one in which that wait ended.
  Routine Timed() {
    Mark("begin");
    co_await engine::NextFrame();
    Mark("next");
    co_await engine::Seconds(0.1);
    Mark("seconds");
    co_await engine::Until([this] { return gate; });
    Mark("until");
    co_await engine::FrameEnd();
    Mark("end-of-frame");
  }
  // Counts before it waits, so StartRoutine alone already brings steps to 1.
  Routine Forever() {
    for (;;) {
      ++steps;
      co_await engine::NextFrame();
    }
  }
  // Points at a count outside the component, because steps can't be read once the walker is
  // destroyed. Counting dereferences it unchecked, so set it before starting that routine.
  int* counter = nullptr;
  Routine Counting() {
    for (;;) {
      ++*counter;
      co_await engine::NextFrame();
    }
  }
  // Waits before it counts, so starting it adds nothing and steps grows only with physics steps.
  Routine Stepper() {
    for (;;) {
      co_await engine::PhysicsStep();
      ++steps;
    }
  }
  // Stops all routines while its own body is still running inside StartRoutine, so the coroutine's
  // frame has to last at least until the co_await below suspends it.
  Routine StopsItself() {
    Mark("before");
    StopAllRoutines();
    co_await engine::NextFrame();
    Mark("never");
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  RoutineTest() : devices_(1), scope_(devices_[0]) {
    object_ = world().CreateObject("Walker");
    walker_ = object_->AddComponent<Walker>();
  }
  World& world() { return devices_[0]; }
  void Frame(float dt = 0.05f) { world().Step(dt); }

  // Declared before scope_, which is built from the first device and has to be destroyed ahead of
  // it.
  support::Devices devices_;
  World::Scope scope_;
  GameObject* object_;
  Walker* walker_;
};

TEST_F(RoutineTest, ResumesAtEachKindOfWait) {
  Frame();  // frame 1
  walker_->StartRoutine(walker_->Timed());
  EXPECT_EQ(walker_->marks, (std::vector<std::string>{"begin@1"})) << "runs at once up to its first wait";
  Frame();  // 2: next frame
  // The wait began in frame 2 at 0.10 s and is due at 0.20 s: frame 3 reaches only 0.15 s, frame 4
  // gets there.
  Frame();  // 3: 0.05 s of 0.1
  Frame();  // 4: 0.1 s
  EXPECT_EQ(walker_->marks, (std::vector<std::string>{"begin@1", "next@2", "seconds@4"}));
  Frame();
  walker_->gate = true;
  Frame();  // 6: the condition holds; the end of that same frame follows
  EXPECT_EQ(walker_->marks,
            (std::vector<std::string>{"begin@1", "next@2", "seconds@4", "until@6", "end-of-frame@6"}));
}

TEST_F(RoutineTest, APhysicsStepWaitResumesOncePerStep) {
  walker_->StartRoutine(walker_->Stepper());
  Frame(0.1f);  // five physics steps
  EXPECT_EQ(walker_->steps, 5);
  // The five steps used up the 0.1 s, and 0.01 s is only half a step of 0.02 s.
  Frame(0.01f);  // none falls due
  EXPECT_EQ(walker_->steps, 5);
}

TEST_F(RoutineTest, EndsWhenItsComponentIsDestroyed) {
  int resumed = 0;
  walker_->counter = &resumed;
  walker_->StartRoutine(walker_->Counting());
  Ref<Walker> ref(walker_);
  Frame();
  Frame();
  // One run inside StartRoutine, then one in each of the two frames.
  EXPECT_EQ(resumed, 3);
  world().Destroy(walker_);
  Frame();  // the routine still runs in this frame; the component goes at its end
  EXPECT_FALSE(ref);
  EXPECT_EQ(resumed, 4);
  Frame();
  Frame();
  EXPECT_EQ(resumed, 4) << "nothing resumed a routine whose owner is gone";
}

TEST_F(RoutineTest, EndsWhenItsObjectIsDeactivatedButNotWhenTheComponentIsDisabled) {
  walker_->StartRoutine(walker_->Forever());
  walker_->SetEnabled(false);
  Frame();
  EXPECT_EQ(walker_->steps, 2) << "disabling does not stop routines";
  object_->SetActive(false);
  Frame();
  // Activating again shows that the routine ended rather than paused: a paused one would raise
  // steps to 3.
  object_->SetActive(true);
  Frame();
  EXPECT_EQ(walker_->steps, 2) << "deactivation ended it for good";
}

TEST_F(RoutineTest, StopRoutineEndsOnlyTheNamedOne) {
  auto first = walker_->StartRoutine(walker_->Forever());
  walker_->StartRoutine(walker_->Stepper());
  ASSERT_TRUE(first);
  walker_->StopRoutine(first);
  int counted = walker_->steps;  // 1 from Forever's first run
  Frame(0.04f);                  // Stepper: two steps
  // Had Forever survived, the frame would have added three.
  EXPECT_EQ(walker_->steps, counted + 2);
}

TEST_F(RoutineTest, ARoutineMayStopItselfSafely) {
  walker_->StartRoutine(walker_->StopsItself());
  Frame();
  Frame();
  EXPECT_EQ(walker_->marks, (std::vector<std::string>{"before@0"}));
}

TEST_F(RoutineTest, ARoutineCannotStartOnAnInactiveObject) {
  object_->SetActive(false);
  EXPECT_FALSE(walker_->StartRoutine(walker_->Forever()));
  // A routine suspends before its first statement, so the call to Forever() by itself runs none of
  // the body.
  EXPECT_EQ(walker_->steps, 0);
  EXPECT_TRUE(world().log().Contains("cannot start"));
}

TEST_F(RoutineTest, InvocationsRunOnTimeRepeatAndEndWithTheirOwner) {
  int once = 0, repeated = 0;
  walker_->Invoke("once", [&] { ++once; }, 0.1f);
  walker_->InvokeRepeating("tick", [&] { ++repeated; }, 0.f, 0.1f);
  EXPECT_TRUE(walker_->IsInvoking("tick"));
  for (int i = 0; i < 10; ++i) Frame();  // 0.5 s
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeated, 6);  // due at 0, 0.1, ... 0.5: run in the frames ending 0.05, 0.1, ... 0.5
  EXPECT_FALSE(walker_->IsInvoking("once"));
  walker_->CancelInvoke("tick");
  Frame();
  Frame();
  EXPECT_EQ(repeated, 6);

  walker_->InvokeRepeating("tick", [&] { ++repeated; }, 0.f, 0.05f);
  Frame();
  EXPECT_EQ(repeated, 7);
  object_->SetActive(false);
  // No frame passes between the two calls, so the invocation has to end on deactivation itself,
  // not on a later frame that finds the object inactive.
  object_->SetActive(true);
  Frame();
  Frame();
  EXPECT_EQ(repeated, 7) << "deactivating the object ended the invocation";
}

}  // namespace

namespace {

class Gatekeeper : public Component {
 public:
  int passed = 0;
  // Set by the test before Wait is polled; calling an empty std::function would throw.
  std::function<bool()> condition;
  Routine Wait() {
    co_await engine::Until([this] { return condition(); });
    ++passed;
  }
  Routine Idle() {
    for (;;) co_await engine::NextFrame();
  }
};

TEST(RoutineConditions, AConditionMayStartAndStopRoutinesSafely) {
  support::Devices devices(1);
  World::Scope scope(devices[0]);
  auto* g = devices[0].CreateObject("Gate")->AddComponent<Gatekeeper>();
  int calls = 0;
  g->condition = [&] {
    // Starting routines here grows the list the engine is walking.
    for (int i = 0; i < 64; ++i) g->StartRoutine(g->Idle());
    // False at the first poll and true at the second, so Wait has to survive the list growing by
    // 64 and still be resumed after it grows again.
    return ++calls >= 2;
  };
  g->StartRoutine(g->Wait());
  devices[0].Step(0.02f);
  devices[0].Step(0.02f);
  EXPECT_EQ(g->passed, 1);

  auto* h = devices[0].CreateObject("Gate2")->AddComponent<Gatekeeper>();
  h->condition = [&] {
    h->StopAllRoutines();  // the waiting routine stops itself from inside its own condition
    // Answers true although the routine has just been stopped, so passed stays 0 only if the stop
    // outweighs the answer.
    return true;
  };
  h->StartRoutine(h->Wait());
  devices[0].Step(0.02f);
  devices[0].Step(0.02f);
  EXPECT_EQ(h->passed, 0);
}

}  // namespace
