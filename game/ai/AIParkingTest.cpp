// Far zombies park: a brain with nothing it hunts within its awake distance stands its body still
// and switches its motor, walker, animator and pose off; a player coming near, a hit or its zone's
// wake brings it back. The far tests are spread over their interval, a zone-slept zombie is left to
// its zone, and a parked zombie's copy on a client stands where the server's does.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavSystem.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/physics/BoxCollider.h"
#include "game/ai/AICharacterControllerNav.h"
#include "game/ai/Desativarmotores.h"
#include "game/ai/NavAgent.h"
#include "game/characters/HumanCharacter.h"
#include "game/control/CharacterMotor.h"
#include "tests/support/CombatTestWorld.h"
#include "tests/support/Devices.h"

namespace {

using engine::GameObject;
using engine::Vec3;
using game::AICharacterController;
using game::AICharacterControllerNav;

constexpr int kFrames = 60;  // a second of frames
// Frames from the start to a park at the latest: the first far test, the settling, some slack.
constexpr int kParkFrames = int((AICharacterController::kFarCheckInterval + AICharacterController::kSettleTime) * kFrames) + 20;
// The box is one unit thick and centred half a unit down, so its top lies at y = 0, just under the
// 0.05 the bodies start at. It reaches 120 from the middle, which holds prey put at 110.
const Vec3 kFloorAt{0, -0.5f, 0}, kFloorSize{240, 1, 240};

// Zombieland's zombie on a floor, with prey tagged "Player" the server moves about.
class ParkWorld {
 public:
  // joined goes straight to CombatNet: the late-join test passes 0 and later calls Join(1) itself.
  // With navmesh set, the constructor also steps the world until the mesh is ready.
  explicit ParkWorld(int devices = 1, bool navmesh = false, int joined = -1) : net(devices, joined) {
    // skip_existing leaves the files already in the net's own folder as they are; without it the
    // copy would report an error on the first one it met.
    std::filesystem::copy(engine::DefaultAssetsFolder(), net.net().assets(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    support::WriteFile(net.net().assets() / "templates/test/Prey.json", R"({"name": "Prey", "tag": "Player",
        "components": [{"type": "NetworkIdentity"}, {"type": "TestFighter", "DestroyOnDead": false}]})");
    net.Register("templates/test/Prey");
    net.Register("templates/HumanZombie");
    // Every device has a world of its own, so each needs its own floor; it is made locally here,
    // not spawned over the network.
    for (int i = 0; i < devices; ++i) {
      engine::World::Scope scope(net[i]);
      GameObject* o = net[i].CreateObject("Floor");
      o->SetTag("Scene");
      o->transform().SetPosition(kFloorAt);
      auto* box = o->AddComponent<engine::BoxCollider>();
      box->size = kFloorSize;
      // The size changed after the collider was added, so the shape has to be rebuilt from it.
      box->Rebuild();
    }
    if (!navmesh) return;
    {
      // Only the server's world gets a navmesh. buildOnStart is off so that the one build is the
      // call below, from a single box instead of geometry collected from the world.
      engine::World::Scope scope(net[0]);
      auto* surface = net[0].CreateObject("Navigation")->AddComponent<engine::NavMeshSurface>();
      surface->buildOnStart = false;
      surface->agentRadius = 0.35f;
      engine::NavGeometry level;
      level.AddBox(kFloorAt, kFloorSize);
      surface->Build(std::move(level));
    }
    // The build runs in the background, so the frames are stepped with a short real sleep between
    // them to give it time. After 3000 rounds the loop gives up without a word, which is why the
    // tests that ask for a navmesh first assert ready().
    for (int i = 0; i < 3000 && !engine::NavSystem::Of(net[0]).ready(); ++i) {
      net.Step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  engine::World& host() { return net[0]; }

  // The server's zombie, spawned on every device.
  AICharacterControllerNav* Zombie(Vec3 at, float awakeDistance) {
    engine::World::Scope scope(host());
    GameObject* o = engine::Instantiate(engine::LoadPrefab("templates/HumanZombie"), at, engine::math::Identity());
    // Null tells the test that the prefab could not be made or the server could not spawn it.
    if (!o || !net.system(0).Spawn(*o, -1)) return nullptr;
    auto* brain = o->GetComponent<AICharacterControllerNav>();
    brain->AwakeDistance = awakeDistance;
    return brain;
  }
  // Returns the net id that MovePrey and On look the prey up by; 0 counts as a failed spawn.
  uint32_t Prey(Vec3 at) { return net.Spawn(at, "5", "", -1, "templates/test/Prey"); }
  // Sets the server's position outright, so the prey jumps there without passing the places
  // between.
  void MovePrey(uint32_t prey, Vec3 to) {
    engine::World::Scope scope(host());
    net.On(0, prey)->transform().SetPosition(to);
  }
  // The zombie's copy on device i.
  GameObject* Copy(int i, const AICharacterController* brain) {
    // The copy is matched by net id. Until the spawn has reached device i there is nothing to find
    // and the result is null, so tests step until it is not.
    uint32_t id = brain->gameObject().GetComponent<engine::net::NetworkIdentity>()->netId();
    auto* identity = net.system(i).FindLocalObject(id);
    return identity ? &identity->gameObject() : nullptr;
  }

  combat_test::CombatNet net;
};

struct Parts {
  bool motor, character, walker, animator;
};
// The walker counts as on only when the NavMeshAgent and the NavAgent that holds it are both
// enabled. A missing walker or animator reads as off, while the character and its motor have to
// exist.
Parts PartsOf(AICharacterControllerNav* brain) {
  auto* c = brain->gameObject().GetComponent<game::HumanCharacter>();
  game::NavAgent* agent = brain->navAgent();
  engine::NavMeshAgent* walker = agent ? agent->navMeshAgent.get() : nullptr;
  return {c->Motor->enabled(), c->enabled(), walker && walker->enabled() && agent->enabled(),
          c->animator && c->animator->enabled()};
}
void ExpectAllOn(AICharacterControllerNav* brain) {
  Parts p = PartsOf(brain);
  EXPECT_TRUE(p.motor && p.character && p.walker && p.animator)
      << "motor " << p.motor << " character " << p.character << " walker " << p.walker << " animator " << p.animator;
}
// One part left on is enough to fail, so a zombie switched only halfway fails both this and
// ExpectAllOn.
void ExpectAllOff(AICharacterControllerNav* brain) {
  Parts p = PartsOf(brain);
  EXPECT_FALSE(p.motor || p.character || p.walker || p.animator)
      << "motor " << p.motor << " character " << p.character << " walker " << p.walker << " animator " << p.animator;
}

// Each case gets a fresh world with one zombie at the origin and the prey along x, so preyDistance
// is the distance the brain measures. The run is long enough for the first far test and the
// settling after it.
TEST(AIParking, ParksOnlyWhenEverythingItHuntsIsBeyondItsAwakeDistance) {
  struct Case {
    const char* what;
    float preyDistance;  // 0: no prey at all
    float awakeDistance;
    bool rush;
    bool parks;
  };
  // With an awake distance of 40, prey at 35 keeps it up and prey at 60 lets it park. A distance
  // of 5 does not shrink the chase radius, so prey at 20 still holds it, and a distance of 0 turns
  // parking off instead of parking at once.
  for (const Case& c : {Case{"prey within the chase radius", 10, 40, false, false},
                        Case{"prey past the chase radius, within the awake distance", 35, 40, false, false},
                        Case{"prey past the awake distance", 60, 40, false, true},
                        Case{"an awake distance inside the chase radius counts the chase radius", 20, 5, false, false},
                        Case{"nobody in the game", 0, 40, false, true},
                        Case{"no awake distance", 60, 0, false, false},
                        Case{"a rushing brain hunts at any distance", 60, 40, true, false}}) {
    SCOPED_TRACE(c.what);
    ParkWorld w;
    if (c.preyDistance > 0) ASSERT_NE(w.Prey({c.preyDistance, 0.05f, 0}), 0u);
    AICharacterControllerNav* brain = w.Zombie({0, 0.05f, 0}, c.awakeDistance);
    ASSERT_NE(brain, nullptr);
    // Set before the first step, so that the first far test already sees it.
    brain->RushMode = c.rush;
    bool everParking = false;
    for (int frame = 0; frame < kParkFrames; ++frame) {
      w.net.Step(1);
      // Remembers a settling that was broken off again; the state after the last frame alone would
      // not show it.
      everParking = everParking || brain->settling() || brain->parked();
    }
    EXPECT_EQ(brain->parked(), c.parks);
    EXPECT_EQ(everParking, c.parks);
    if (c.parks)
      ExpectAllOff(brain);
    else
      ExpectAllOn(brain);
  }
}

// Each case parks the zombie with its prey 100 away, then gives it one reason to wake and counts
// the frames until it does.
TEST(AIParking, WakesWhenAPlayerComesNearItIsHitOrItsZoneWakesIt) {
  enum class Wake { Near, Hit, Zone };
  struct Case {
    const char* what;
    Wake wake;
    // The most steps the wake may take. 0 means the call itself has to wake the zombie before any
    // frame runs.
    int withinFrames;
  };
  // Only the player coming near has to wait for the next far test, hence a whole interval of 45
  // frames and 2 to spare.
  for (const Case& c : {Case{"a player within its awake distance", Wake::Near, int(AICharacterController::kFarCheckInterval * kFrames) + 2},
                        Case{"a hit", Wake::Hit, 2}, Case{"its zone's wake", Wake::Zone, 0}}) {
    SCOPED_TRACE(c.what);
    ParkWorld w;
    uint32_t prey = w.Prey({100, 0.05f, 0});
    AICharacterControllerNav* brain = w.Zombie({0, 0.05f, 0}, 40);
    ASSERT_TRUE(w.net.StepUntil([&] { return brain->parked(); }, kParkFrames));
    auto* body = brain->gameObject().GetComponent<game::HumanCharacter>();
    {
      engine::World::Scope scope(w.host());
      switch (c.wake) {
        // 30 lies inside the awake distance of 40, so the next far test finds the prey.
        case Wake::Near: w.MovePrey(prey, {30, 0.05f, 0}); break;
        case Wake::Hit: body->ApplyDamage(5, Vec3(1, 0, 0), "5", ""); break;
        case Wake::Zone: brain->gameObject().GetComponent<game::Desativarmotores>()->Ativar(); break;
      }
    }
    int frames = 0;
    // The loop may go one step past the limit, so a late wake shows in the count: a zone wake that
    // needed a frame would leave with frames at 1 and fail against 0.
    while (brain->parked() && frames <= c.withinFrames) {
      w.net.Step(1);
      ++frames;
    }
    EXPECT_FALSE(brain->parked()) << "still parked after " << frames << " frames";
    EXPECT_LE(frames, c.withinFrames);
    ExpectAllOn(brain);
    // Awake, it decides as before: prey within the chase radius is taken.
    w.MovePrey(prey, {10, 0.05f, 0});
    w.net.Step(2);
    EXPECT_EQ(brain->ObjectTarget.get(), &w.net.On(0, prey)->gameObject());
  }
}

// There is no prey in this world, so each zombie starts to settle at its first far test, and the
// frame it does so shows when that test fell.
TEST(AIParking, FarTestsOfZombiesMadeOnOneFrameFallOnDifferentFrames) {
  ParkWorld w;
  std::vector<AICharacterControllerNav*> brains;
  // Six to a row and three units apart: zombie 7 stands at x = 3, z = 3.
  for (int k = 0; k < 30; ++k) brains.push_back(w.Zombie({float(k % 6) * 3, 0.05f, float(k / 6) * 3}, 40));
  // -1 stands for a zombie not yet seen settling; the first frame it is seen is kept and later
  // ones do not overwrite it.
  std::vector<int> settledOn(brains.size(), -1);
  for (int frame = 0; frame < kParkFrames; ++frame) {
    w.net.Step(1);
    for (size_t k = 0; k < brains.size(); ++k)
      if (settledOn[k] < 0 && (brains[k]->settling() || brains[k]->parked())) settledOn[k] = frame;
  }
  // The set drops repeated frames, so its size is the number of different frames used, and a
  // zombie that never settled leaves its -1 in it.
  std::set<int> frames(settledOn.begin(), settledOn.end());
  EXPECT_FALSE(frames.count(-1)) << "every one of them parks";
  // Thirty tests over 45 frames may well share some, so twelve different frames are asked for, not
  // thirty.
  EXPECT_GE(frames.size(), 12u) << "thirty zombies spread their first far test over the interval's 45 frames";
  // The set is ordered, so its last entry is the latest first test: at most 45 + 2 = 47.
  EXPECT_LE(*frames.rbegin(), int(AICharacterController::kFarCheckInterval * kFrames) + 2);
}

// The navmesh is needed here: without it a walker missing from the crowd would prove nothing about
// parking.
TEST(AIParking, AParkedZombieNeitherStepsItsMotorNorWalksNorLeavesItsPlace) {
  ParkWorld w(1, true);
  ASSERT_TRUE(engine::NavSystem::Of(w.host()).ready());
  AICharacterControllerNav* brain = w.Zombie({0, 0.05f, 0}, 40);
  ASSERT_TRUE(w.net.StepUntil([&] { return brain->parked(); }, kParkFrames));
  auto* body = brain->gameObject().GetComponent<game::HumanCharacter>();
  game::CharacterMotor* motor = body->Motor.get();
  engine::NavMeshAgent* walker = brain->navAgent()->navMeshAgent.get();
  EXPECT_EQ(walker->crowdAgent(), nullptr) << "the walker is out of the crowd";
  // Position and velocity are compared exactly further down, since a parked body must not move at
  // all, not even by a small drift.
  const Vec3 at = brain->transform().position();
  const Vec3 walkerAt = walker->transform().position();
  const Vec3 velocity = motor->movement.velocity;
  {
    engine::World::Scope scope(w.host());
    motor->inputMoveDirection = Vec3(1, 0, 0);  // what a motor step would walk on
    motor->inputJump = true;
  }
  // 120 frames pass two far-test intervals of 45, so the zombie has to stay parked through later
  // tests as well.
  w.net.Step(2 * kFrames);
  EXPECT_TRUE(brain->parked());
  EXPECT_EQ(brain->transform().position(), at);
  EXPECT_EQ(walker->transform().position(), walkerAt);
  EXPECT_EQ(motor->movement.velocity, velocity) << "no motor step ran";
}

// Zone sleep and parking are separate states over the same parts: the zone can sleep a parked
// zombie, and parked() is false while the zone has it.
TEST(AIParking, AZoneSleptZombieIsLeftToItsZoneAndAZoneWokenOneStillParksFar) {
  ParkWorld w;
  uint32_t prey = w.Prey({100, 0.05f, 0});
  AICharacterControllerNav* brain = w.Zombie({0, 0.05f, 0}, 40);
  auto* zone = brain->gameObject().GetComponent<game::Desativarmotores>();
  // One frame runs first, so the zombie has started before its zone puts it to sleep.
  w.net.Step(1);
  {
    engine::World::Scope scope(w.host());
    zone->Desativar();
  }
  // Asleep by its zone, a player beside it wakes nothing: the zone alone decides.
  w.MovePrey(prey, {2, 0.05f, 0});
  w.net.Step(kParkFrames);
  EXPECT_FALSE(zone->awake());
  EXPECT_FALSE(brain->enabled());
  EXPECT_FALSE(brain->ObjectTarget);
  // Its parts are off because of the zone; parked() must not claim that sleep as the brain's own.
  EXPECT_FALSE(brain->parked());
  EXPECT_FALSE(brain->gameObject().GetComponent<game::HumanCharacter>()->Motor->enabled());
  // Parked, then put to sleep by its zone: the zone's sleep holds, and its wake brings all back.
  w.MovePrey(prey, {100, 0.05f, 0});
  {
    engine::World::Scope scope(w.host());
    zone->Ativar();
  }
  ASSERT_TRUE(w.net.StepUntil([&] { return brain->parked(); }, kParkFrames)) << "woken by its zone, it parks far";
  {
    engine::World::Scope scope(w.host());
    zone->Desativar();
  }
  // No frame has run since Desativar, so the call itself ends the parking, yet the motor and the
  // character stay off.
  EXPECT_FALSE(brain->parked());
  EXPECT_FALSE(brain->gameObject().GetComponent<game::HumanCharacter>()->Motor->enabled());
  EXPECT_FALSE(brain->gameObject().GetComponent<game::HumanCharacter>()->enabled());
  {
    engine::World::Scope scope(w.host());
    zone->Ativar();
  }
  // Checked before a frame runs: the prey is still 100 away, so a later far test could start
  // parking it again.
  ExpectAllOn(brain);
}

TEST(AIParking, AZoneSleptZombiesWalkerLeavesTheCrowdAndRejoinsOnTheZombieWhenItWakes) {
  ParkWorld w(1, true);
  ASSERT_TRUE(engine::NavSystem::Of(w.host()).ready());
  w.Prey({6, 0.05f, 0});
  AICharacterControllerNav* brain = w.Zombie({0, 0.05f, 0}, 40);
  auto* zone = brain->gameObject().GetComponent<game::Desativarmotores>();
  // The NavAgent may not be there in the first frames, so it is tested before the path is asked
  // for.
  ASSERT_TRUE(w.net.StepUntil([&] { return brain->navAgent() && brain->navAgent()->navMeshAgent->hasPath(); }, kFrames));
  engine::NavMeshAgent* walker = brain->navAgent()->navMeshAgent.get();
  ASSERT_NE(walker->crowdAgent(), nullptr);
  // Counted with this walker in the crowd, so sleeping must take exactly one off and waking must
  // bring the same number back.
  const size_t walkers = engine::NavSystem::Of(w.host()).agentCount();
  {
    engine::World::Scope scope(w.host());
    zone->Desativar();
  }
  EXPECT_EQ(walker->crowdAgent(), nullptr) << "asleep, its walker is out of the crowd";
  EXPECT_EQ(engine::NavSystem::Of(w.host()).agentCount(), walkers - 1);
  const Vec3 walkerAt = walker->transform().position();
  w.net.Step(kFrames);
  EXPECT_EQ(walker->transform().position(), walkerAt) << "an asleep walker goes nowhere";
  // Moved while asleep (pushed, carried), it wakes with its walker on it, and chases again.
  {
    engine::World::Scope scope(w.host());
    // Moved before Ativar, so the wake has to place the walker by where the zombie is now, not
    // where it fell asleep.
    brain->transform().SetPosition({-3, 0.05f, 0});
    zone->Ativar();
  }
  ASSERT_NE(walker->crowdAgent(), nullptr) << "awake, its walker is back in the crowd";
  EXPECT_EQ(engine::NavSystem::Of(w.host()).agentCount(), walkers);
  // Joining the crowd may shift the walker a little, so it only has to land within half a unit.
  EXPECT_LT(glm::length(walker->transform().position() - Vec3(-3, 0.05f, 0)), 0.5f);
  EXPECT_TRUE(w.net.StepUntil([&] { return walker->hasPath() && brain->ObjectTarget; }, kFrames));
  // From -3 it has to cover two units towards the prey at 6, which a walker that merely rejoined
  // would not show.
  EXPECT_TRUE(w.net.StepUntil([&] { return brain->transform().position().x > -1; }, 4 * kFrames)) << "it chases again";
}

// The hard case is a zombie that parks straight out of a chase: the copy must still end where the
// server's body stopped and not short of it.
TEST(AIParking, AParkedZombiesCopyOnAClientStandsWhereTheServersDoes) {
  ParkWorld w(2, true);
  ASSERT_TRUE(engine::NavSystem::Of(w.host()).ready());
  uint32_t prey = w.Prey({12, 0.05f, 0});
  AICharacterControllerNav* brain = w.Zombie({0, 0.05f, 0}, 40);
  ASSERT_TRUE(w.net.StepUntil([&] { return w.Copy(1, brain) != nullptr; }, 120));
  // It chases; the prey leaves while it is on the move.
  ASSERT_TRUE(w.net.StepUntil([&] { return glm::length(brain->transform().position()) > 3; }, 10 * kFrames));
  // Even if the zombie had reached x = 12, the prey would be 98 away, well past the awake distance
  // of 40.
  w.MovePrey(prey, {110, 0.05f, 0});
  ASSERT_TRUE(w.net.StepUntil([&] { return brain->parked(); }, 10 * kFrames));
  // Gives the last poses a second to arrive and the copy time to come to rest.
  w.net.Step(kFrames);
  const Vec3 server = brain->transform().position();
  const Vec3 copy = w.Copy(1, brain)->transform().position();
  EXPECT_LT(glm::length(copy - server), 0.1f) << "the copy stands where the server's zombie does";
  auto* copyBrain = w.Copy(1, brain)->GetComponent<AICharacterControllerNav>();
  EXPECT_FALSE(copyBrain->parked() || copyBrain->settling()) << "only the server decides to park";
  // Parking switches the character off on the server alone; the copy's stays on.
  EXPECT_TRUE(w.Copy(1, brain)->GetComponent<game::HumanCharacter>()->enabled());
  w.net.Step(2 * kFrames);
  EXPECT_EQ(brain->transform().position(), server);
  // Measured against the copy's own earlier place, so the limit is tighter than the 0.1 allowed
  // between copy and server.
  EXPECT_LT(glm::length(w.Copy(1, brain)->transform().position() - copy), 0.01f) << "and stays there";
}

// Device 1 joins only after the zombie has parked, so it has seen none of the movement before and
// must place the copy from what it gets on joining.
TEST(AIParking, AClientJoiningWhileAZombieIsParkedSeesItStandAndThenFollowsItsChase) {
  ParkWorld w(2, true, 0);
  ASSERT_TRUE(engine::NavSystem::Of(w.host()).ready());
  uint32_t prey = w.Prey({110, 0.05f, 0});
  AICharacterControllerNav* brain = w.Zombie({0, 0.05f, 0}, 40);
  ASSERT_TRUE(w.net.StepUntil([&] { return brain->parked(); }, kParkFrames));
  ASSERT_TRUE(w.net.Join(1));
  ASSERT_TRUE(w.net.StepUntil([&] { return w.Copy(1, brain) != nullptr; }, 120));
  w.net.Step(kFrames);
  EXPECT_LT(glm::length(w.Copy(1, brain)->transform().position() - brain->transform().position()), 0.1f);
  // 12 is inside the awake distance, so the parked zombie wakes and sets off with the client
  // watching.
  w.MovePrey(prey, {12, 0.05f, 0});
  ASSERT_TRUE(w.net.StepUntil([&] { return brain->transform().position().x > 4; }, 10 * kFrames)) << "it chases";
  w.net.Step(10);
  // A moving copy trails the server a little, hence 0.5 here against 0.1 for one that stands.
  EXPECT_LT(glm::length(w.Copy(1, brain)->transform().position() - brain->transform().position()), 0.5f)
      << "the copy follows the chase";
}

}  // namespace
