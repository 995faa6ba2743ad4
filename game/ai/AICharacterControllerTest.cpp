// The brain's decisions on a host: whom it takes (distance, RushMode, ties, the dead), how long it
// keeps a target, when it strikes (mood, BrutalMode, the attack delay), where it patrols, when it
// hops, how its mood runs, and its grumbles.
#include "game/ai/AICharacterController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/HeadlessAudio.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "game/control/CharacterMotor.h"
#include "tests/support/CombatTestWorld.h"
#include "tests/support/WavTestFiles.h"

namespace {

using combat_test::CombatNet;
using combat_test::TestFighter;
using engine::GameObject;
using engine::Vec3;
using game::AICharacterController;

// A host with a brain template (a fighter that records its attacks, with a motor for its hops)
// and a prey template tagged "Player".
class BrainWorld {
 public:
  BrainWorld() {
    support::WriteFile(net.net().assets() / "templates/test/Brain.json", R"({"name": "Brain", "tag": "Zumbi",
        "components": [{"type": "NetworkIdentity"},
          {"type": "TestFighter", "DestroyOnDead": false, "PrimaryWeaponDistance": 2, "Damage": 7,
           "SoundIdle": ["sounds/Grunt"]},
          {"type": "AudioSource", "playOnAwake": false},
          {"type": "CharacterMotor"},
          {"type": "AICharacterController"}],
        "children": [{"name": "Snout", "position": [0, 0, 0.5],
                      "components": [{"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}]}]})");
    support::WriteFile(net.net().assets() / "templates/test/Prey.json", R"({"name": "Prey", "tag": "Player",
        "components": [{"type": "NetworkIdentity"}, {"type": "TestFighter", "DestroyOnDead": false}]})");
    testwav::Write(net.net().assets() / "sounds/Grunt.wav", testwav::Make(1, 16, 8000, 80));
    net.Register("templates/test/Brain");
    net.Register("templates/test/Prey");
  }

  engine::World& host() { return net[0]; }
  AICharacterController* Brain(Vec3 at) {
    uint32_t id = net.Spawn(at, "", "zombies", -1, "templates/test/Brain");
    return id ? net.On(0, id)->gameObject().GetComponent<AICharacterController>() : nullptr;
  }
  TestFighter* Prey(Vec3 at, bool alive = true) {
    uint32_t id = net.Spawn(at, "5", "", -1, "templates/test/Prey");
    TestFighter* prey = id ? net.On(0, id) : nullptr;
    if (prey && !alive) {
      engine::World::Scope scope(host());
      prey->IsAlive = false;
    }
    return prey;
  }
  // One server frame for everything on the host.
  void Frame(int frames = 1) { net.Step(frames); }
  // A brain that has started, its mood held (a long counter) unless asked otherwise.
  AICharacterController* Started(Vec3 at) {
    AICharacterController* brain = Brain(at);
    if (brain) Frame();
    return brain;
  }

  CombatNet net{1};
};

GameObject* TargetOf(AICharacterController* brain) { return brain->ObjectTarget.get(); }

TEST(AITargetSearch, TakesTheLivingWithinTheChaseRadiusOrAnyWithRushMode) {
  struct Case {
    float distance;
    bool rush;
    bool alive;
    bool taken;
  };
  const Case cases[] = {
      {25, false, true, false}, {19, false, true, true}, {20, false, true, true},
      {25, true, true, true},   {150, true, true, true}, {5, false, false, false},
      {5, true, false, false},  {1, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "distance " << c.distance << (c.rush ? " rush" : "") << (c.alive ? "" : " dead"));
    BrainWorld w;
    AICharacterController* brain = w.Started({0, 0, 0});
    ASSERT_NE(brain, nullptr);
    brain->RushMode = c.rush;
    TestFighter* prey = w.Prey({c.distance, 0, 0}, c.alive);
    ASSERT_NE(prey, nullptr);
    w.Frame(2);
    EXPECT_EQ(TargetOf(brain) == &prey->gameObject(), c.taken);
  }
}

TEST(AITargetSearch, TakesTheNearestAndTheLaterOfTwoAtOneDistance) {
  struct Case {
    std::vector<Vec3> prey;  // in creation order
    int taken;
  };
  const Case cases[] = {
      {{{8, 0, 0}, {12, 0, 0}}, 0},
      {{{12, 0, 0}, {8, 0, 0}}, 1},
      {{{10, 0, 0}, {-10, 0, 0}}, 1},
      {{{0, 0, 10}, {10, 0, 0}, {-10, 0, 0}}, 2},
      {{{30, 0, 0}, {0, 0, 15}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case of " << c.prey.size() << ", taken " << c.taken);
    BrainWorld w;
    std::vector<TestFighter*> prey;
    for (Vec3 at : c.prey) prey.push_back(w.Prey(at));
    AICharacterController* brain = w.Started({0, 0, 0});
    ASSERT_NE(brain, nullptr);
    w.Frame();
    ASSERT_NE(TargetOf(brain), nullptr);
    EXPECT_EQ(TargetOf(brain), &prey[size_t(c.taken)]->gameObject());
  }
}

// A target that dies stays the target while near; it is dropped once beyond the chase radius, and
// at once when it leaves the game (destroyed, switched off).
TEST(AITargetKeeping, KeepsTheDeadUntilFarAndDropsTheGoneAtOnce) {
  enum class Then { Dies, DiesAndRunsOff, RunsOff, Destroyed, SwitchedOff, Stays };
  struct Case {
    Then then;
    bool kept;
  };
  const Case cases[] = {{Then::Dies, true},        {Then::DiesAndRunsOff, false}, {Then::RunsOff, false},
                        {Then::Destroyed, false},  {Then::SwitchedOff, false},    {Then::Stays, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.then));
    BrainWorld w;
    TestFighter* prey = w.Prey({5, 0, 0});
    AICharacterController* brain = w.Started({0, 0, 0});
    w.Frame(2);
    ASSERT_EQ(TargetOf(brain), &prey->gameObject());
    {
      engine::World::Scope scope(w.host());
      if (c.then == Then::Dies || c.then == Then::DiesAndRunsOff) prey->IsAlive = false;
      if (c.then == Then::DiesAndRunsOff || c.then == Then::RunsOff) prey->transform().SetPosition({40, 0, 0});
      if (c.then == Then::Destroyed) engine::Destroy(&prey->gameObject());
      if (c.then == Then::SwitchedOff) prey->gameObject().SetActive(false);
    }
    w.Frame(3);
    EXPECT_EQ(TargetOf(brain) != nullptr, c.kept);
  }
}

// The first frame after a target is taken, the decision still measures the distance to the old
// position target (the patrol point): standing in reach of a new target, it does not strike yet.
TEST(AITargetKeeping, DecidesOnTheOldPositionTargetTheFrameItTakesOne) {
  BrainWorld w;
  AICharacterController* brain = w.Started({0, 0, 0});
  brain->BrutalMode = true;
  w.Frame(40);  // past the first attack delay
  brain->PositionTarget = {10, 0, 0};
  brain->aiState = 2;  // keeps its point
  brain->aiTime = 1000;
  TestFighter* prey = w.Prey({1, 0, 0});
  auto* self = brain->gameObject().GetComponent<TestFighter>();
  const size_t before = self->shots.size();
  w.Frame();  // the search takes the prey
  ASSERT_EQ(TargetOf(brain), &prey->gameObject());
  w.Frame();  // the chase measures 10 units to the old point: beyond reach, no strike
  EXPECT_EQ(self->shots.size(), before);
  w.Frame();  // now it measures 1 unit
  EXPECT_EQ(self->shots.size(), before + 1);
}

// Within reach it strikes only in mood 0, unless BrutalMode; never more often than AttackDelay.
TEST(AIAttack, StrikesInTheActiveMoodOrBrutallyAndNeverFasterThanTheDelay) {
  struct Case {
    bool brutal;
    int mood;
    bool strikes;
  };
  const Case cases[] = {{false, 0, true}, {false, 1, false}, {false, 3, false}, {true, 2, true}, {true, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.brutal ? "brutal" : "calm") << " mood " << c.mood);
    BrainWorld w;
    TestFighter* prey = w.Prey({1.5f, 0, 0});
    AICharacterController* brain = w.Started({0, 0, 0});
    brain->BrutalMode = c.brutal;
    w.Frame(3);
    ASSERT_EQ(TargetOf(brain), &prey->gameObject());
    auto* self = brain->gameObject().GetComponent<TestFighter>();
    self->shots.clear();
    std::vector<double> times;
    for (int frame = 0; frame < 180; ++frame) {  // three seconds
      brain->aiState = c.mood;
      brain->aiTime = 1000;
      const size_t before = self->shots.size();
      w.Frame();
      if (self->shots.size() > before) times.push_back(w.host().clock().time);
    }
    if (!c.strikes) {
      EXPECT_TRUE(times.empty());
      continue;
    }
    EXPECT_GE(times.size(), 4u);
    EXPECT_LE(times.size(), 6u) << "three seconds hold at most six strikes half a second apart";
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i] - times[i - 1], brain->AttackDelay);
    ASSERT_FALSE(self->shots.empty());
    EXPECT_EQ(self->shots[0].id, "") << "a zombie's hit credits nobody";
    EXPECT_EQ(self->shots[0].team, "zombies");
    EXPECT_EQ(self->shots[0].directions, 1u);
    EXPECT_GT(self->attacks, 0) << "and it plays its attack everywhere";
  }
}

// The mood runs down each frame and is drawn again when out; with nothing to chase mood 0 picks a
// patrol point in the home square; a target beyond the chase radius is dropped.
TEST(AIMood, RunsDownAndPicksPatrolPointsInTheHomeSquare) {
  struct Case {
    const char* name;
    int state, time;
    bool target;  // a target 30 units off, beyond the chase radius
    int stateAfterMin, stateAfterMax;
    int timeAfterMin, timeAfterMax;
    bool newPoint;
  };
  const Case cases[] = {
      {"idle, mood 0", 0, 50, false, 1, 1, 9, 198, true},
      {"idle, mood 2 running", 2, 5, false, 2, 2, 4, 4, false},
      {"idle, mood 3 run out", 3, 0, false, 0, 3, 10, 199, false},
      {"far target, mood 0", 0, 50, true, 1, 1, 10, 499, true},
      {"far target, mood 2", 2, 7, true, 2, 2, 6, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrainWorld w;
    AICharacterController* brain = w.Started({3, 0, 4});
    TestFighter* prey = c.target ? w.Prey({33, 0, 4}) : nullptr;
    brain->ObjectTarget = prey ? engine::Ref<GameObject>(&prey->gameObject()) : engine::Ref<GameObject>();
    const Vec3 old{100, 0, 100};
    brain->PositionTarget = old;
    brain->aiState = c.state;
    brain->aiTime = c.time;
    w.Frame();
    EXPECT_EQ(TargetOf(brain), nullptr);
    EXPECT_GE(brain->aiState, c.stateAfterMin);
    EXPECT_LE(brain->aiState, c.stateAfterMax);
    EXPECT_GE(brain->aiTime, c.timeAfterMin);
    EXPECT_LE(brain->aiTime, c.timeAfterMax);
    if (c.newPoint) {
      EXPECT_LE(std::abs(brain->PositionTarget.x - 3), brain->PatrolRange);
      EXPECT_LE(std::abs(brain->PositionTarget.z - 4), brain->PatrolRange);
      EXPECT_EQ(brain->PositionTarget.y, 0);
    } else {
      // The point stays; a dropped target leaves the brain walking to where the target was.
      EXPECT_EQ(brain->PositionTarget, c.target ? Vec3(33, 0, 4) : old);
    }
  }
}

TEST(AIMood, PatrolPointsFillTheHomeSquareAndNoMore) {
  BrainWorld w;
  AICharacterController* brain = w.Started({-2, 1, 6});
  brain->PatrolRange = 4;
  float minX = 1e9f, maxX = -1e9f;
  engine::World::Scope scope(w.host());
  for (int i = 0; i < 400; ++i) {
    Vec3 p = brain->PatrolPoint();
    ASSERT_LE(std::abs(p.x + 2), 4.f);
    ASSERT_LE(std::abs(p.z - 6), 4.f);
    ASSERT_EQ(p.y, 1.f);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
  }
  EXPECT_LT(minX, -5.5f);
  EXPECT_GT(maxX, 1.5f);
}

// Something within a unit ahead asks for a hop once the cool-down is over and clears the request
// while it runs; nothing ahead (or only its own body) leaves the request as it was.
TEST(AIHop, HopsAtWhatBlocksItsWayOncePerCoolDown) {
  struct Case {
    const char* name;
    bool obstacle;
    bool coolingDown;  // it has just hopped
    bool jumpBefore;
    bool jumpAfter;
  };
  const Case cases[] = {
      {"blocked, ready", true, false, false, true},
      {"blocked, cooling down", true, true, true, false},
      {"clear, request held", false, false, true, true},
      {"clear, no request", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrainWorld w;
    AICharacterController* brain = w.Started({0, 0, 0});
    brain->TurnSpeed = 0;  // keeps facing +z, where only its own snout is
    brain->JumpRate = 1000;
    brain->PatrolRange = 0;
    brain->PositionTarget = Vec3(0);
    auto* motor = brain->gameObject().GetComponent<game::CharacterMotor>();
    ASSERT_NE(motor, nullptr);
    {
      engine::World::Scope scope(w.host());
      GameObject* wall = w.host().CreateObject("Wall");
      wall->transform().SetPosition({0.8f, 0, 0});
      auto* box = wall->AddComponent<engine::BoxCollider>();
      box->size = Vec3(0.2f, 2, 2);
      box->Rebuild();
    }
    w.Frame();
    engine::World::Scope scope(w.host());
    if (c.obstacle) brain->transform().SetRotation(engine::math::AngleAxis(90, engine::math::kUp));  // the wall
    motor->inputJump = c.jumpBefore;
    if (c.coolingDown) {
      brain->FrontObstacleChecker();
      ASSERT_TRUE(motor->inputJump) << "the first hop";
      motor->inputJump = c.jumpBefore;
    }
    brain->FrontObstacleChecker();
    EXPECT_EQ(motor->inputJump, c.jumpAfter);
  }
}

// Facing follows the game clock: once it has run past 1/TurnSpeed the body faces the point.
TEST(AIFacing, FacesThePositionTargetOnceTheClockPassesTheTurnTime) {
  BrainWorld w;
  TestFighter* prey = w.Prey({10, 0, 0});
  AICharacterController* brain = w.Started({0, 0, 0});
  w.Frame(30);  // half a second: past 1/10 s
  ASSERT_EQ(TargetOf(brain), &prey->gameObject());
  const Vec3 forward = brain->transform().forward();
  EXPECT_NEAR(forward.x, 1, 1e-3);
  EXPECT_NEAR(forward.y, 0, 1e-3);
}

// Every peer grumbles at random intervals of at most IdleSoundDelay.
TEST(AIIdleSound, GrumblesAtIntervalsUpToTheDelay) {
  struct Case {
    float delay;
    size_t least, most;  // grumbles in ten seconds
  };
  const Case cases[] = {{1, 9, 1000}, {4, 1, 300}, {100, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    BrainWorld w;
    engine::AudioSystem& audio = engine::AudioSystem::Install(w.host(), engine::AudioSystem::Options::Headless());
    AICharacterController* brain = w.Started({0, 0, 0});
    ASSERT_NE(brain, nullptr);
    brain->IdleSoundDelay = c.delay;
    w.Frame(2);
    audio.headless()->ClearPlayed();
    w.Frame(600);
    const size_t grumbles = audio.headless()->played().size();
    EXPECT_GE(grumbles, c.least);
    EXPECT_LE(grumbles, c.most);
  }
}

// A dead body makes no decisions: no search, no strikes, until it lives again.
TEST(AIAttack, ADeadBrainDecidesNothingUntilItLivesAgain) {
  BrainWorld w;
  AICharacterController* brain = w.Started({0, 0, 0});
  auto* self = brain->gameObject().GetComponent<TestFighter>();
  self->IsAlive = false;
  TestFighter* prey = w.Prey({1, 0, 0});
  brain->BrutalMode = true;
  w.Frame(60);
  EXPECT_EQ(TargetOf(brain), nullptr);
  EXPECT_TRUE(self->shots.empty());
  self->IsAlive = true;
  w.Frame(60);
  EXPECT_EQ(TargetOf(brain), &prey->gameObject());
  EXPECT_FALSE(self->shots.empty());
}

}  // namespace
