// The zombies' zone: it wakes a zombie whose collider comes in and puts it to sleep when its last
// collider has left; a collider of anything without a sleep switch changes nothing.
#include "game/ai/AtivarZumbis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "game/ai/Desativarmotores.h"
#include "game/control/CharacterMotor.h"
#include "tests/support/CombatTestWorld.h"
#include "tests/support/Devices.h"

namespace {

using engine::GameObject;
using engine::Vec3;
using game::Desativarmotores;

// Counts each place the text occurs, also inside a longer word: "desativou" contains "ativou", so
// a search for the short one finds both.
int Count(const std::string& log, const std::string& line) {
  int n = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
  return n;
}

// A zombie: a switch over its motor, voice and a shown part, a capsule-sized box on the root and a
// hit box below it.
struct Zombie {
  GameObject* root;
  engine::BoxCollider* body;
  engine::BoxCollider* hitBox;
  Desativarmotores* sleep;
  game::CharacterMotor* motor;
  GameObject* look;
};

// The zombie starts zeroed, so sleep stays null when no switch is asked for; the root carries the
// zone's tag either way.
Zombie MakeZombie(engine::World& w, Vec3 at, bool withSwitch = true) {
  Zombie z{};
  z.root = w.CreateObject("Zombie");
  z.root->SetTag("Zumbi");
  z.root->transform().SetPosition(at);
  z.body = z.root->AddComponent<engine::BoxCollider>();
  z.motor = z.root->AddComponent<game::CharacterMotor>();
  auto* voice = z.root->AddComponent<engine::AudioSource>();
  // The hit box sits on an untagged child, so the zone has to climb to the root for both the
  // switch and the tag.
  GameObject* hit = w.CreateObject("HeadHit");
  hit->SetParent(z.root);
  z.hitBox = hit->AddComponent<engine::BoxCollider>();
  z.look = w.CreateObject("Body");
  z.look->SetParent(z.root);
  if (withSwitch) {
    z.sleep = z.root->AddComponent<Desativarmotores>();
    z.sleep->CharacterMoto = engine::Ref<game::CharacterMotor>(z.motor);
    z.sleep->Audio = engine::Ref<engine::AudioSource>(voice);
    z.sleep->Base1 = engine::Ref<GameObject>(z.look);
  }
  return z;
}

// The zone's callbacks are called by hand with chosen colliders, so the order of enters and exits
// is exact and no physics takes part.
TEST(ZombieZone, WakesOnTheFirstColliderInAndSleepsWhenTheLastIsOut) {
  enum Who { Body, HitBox, Stranger, Unswitched };
  struct Event {
    bool enter;
    Who who;
    // This is the state of the zombie with the switch, also when the collider belongs to the
    // stranger or the unswitched one.
    bool awake;  // afterwards
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    int wakes, sleeps;
  };
  // In the two-collider case the count goes 1, 2, 1, 0: the body's exit leaves the hit box inside,
  // so the zombie sleeps only on the fourth event. An exit without an enter finds no entry and
  // leaves it awake, as it began.
  const Case cases[] = {
      {"one collider in and out", {{true, Body, true}, {false, Body, false}}, 1, 1},
      {"two colliders, the first leaves",
       {{true, Body, true}, {true, HitBox, true}, {false, Body, true}, {false, HitBox, false}}, 1, 1},
      {"a hit box alone finds the switch above it", {{true, HitBox, true}, {false, HitBox, false}}, 1, 1},
      {"in, out, in again", {{true, Body, true}, {false, Body, false}, {true, HitBox, true}}, 2, 1},
      {"an exit that never came in", {{false, Body, true}}, 0, 0},
      {"a stranger and a zombie without a switch", {{true, Stranger, true}, {true, Unswitched, true},
                                                     {false, Unswitched, true}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::Devices devices(1);
    engine::World& w = devices[0];
    engine::World::Scope scope(w);
    auto* zone = w.CreateObject("Zone")->AddComponent<game::AtivarZumbis>();
    Zombie z = MakeZombie(w, {50, 0, 0});
    Zombie bare = MakeZombie(w, {60, 0, 0}, false);
    GameObject* stranger = w.CreateObject("Crate");
    auto* strangerBox = stranger->AddComponent<engine::BoxCollider>();
    // One frame lets the components start before the first event.
    w.Step(1.f / 60);
    for (const Event& e : c.events) {
      engine::Collider* collider = e.who == Body     ? static_cast<engine::Collider*>(z.body)
                                   : e.who == HitBox ? z.hitBox
                                   : e.who == Stranger ? strangerBox
                                                       : bare.body;
      if (e.enter)
        zone->OnTriggerEnter(*collider);
      else
        zone->OnTriggerExit(*collider);
      EXPECT_EQ(z.sleep->awake(), e.awake);
      EXPECT_EQ(z.motor->enabled(), e.awake);
      EXPECT_EQ(z.look->activeSelf(), e.awake);
    }
    const std::string log = devices.Logs();
    // Each "desativou" also counts as an "ativou", so the sleeps are taken off to leave the wakes.
    // In, out and in again gives 3 - 1 = 2.
    EXPECT_EQ(Count(log, "ativou") - Count(log, "desativou"), c.wakes);
    EXPECT_EQ(Count(log, "desativou"), c.sleeps);
  }
}

// The same through the physics: a zombie's capsule walking in and out of the zone's volume.
TEST(ZombieZone, AZombieWalkingOutOfTheVolumeFallsAsleepAndWakesComingBack) {
  support::Devices devices(1);
  engine::World& w = devices[0];
  engine::World::Scope scope(w);
  GameObject* zoneObject = w.CreateObject("Zone");
  auto* volume = zoneObject->AddComponent<engine::BoxCollider>();
  volume->isTrigger = true;
  // The volume reaches 5 from the middle along x and z, so x = 20 is outside and (1, 0, 1) is
  // inside.
  volume->size = Vec3(10, 4, 10);
  volume->Rebuild();
  zoneObject->AddComponent<game::AtivarZumbis>();
  Zombie z = MakeZombie(w, {0, 0, 0});
  // With both boxes off, the CharacterController is the one collider of the zombie that can enter
  // or leave.
  z.body->SetEnabled(false);
  z.hitBox->SetEnabled(false);
  z.root->AddComponent<engine::CharacterController>();
  auto step = [&](int frames) {
    for (int i = 0; i < frames; ++i) w.Step(1.f / 60);
  };
  step(3);
  EXPECT_TRUE(z.sleep->awake());
  z.root->transform().SetPosition({20, 0, 0});
  step(3);
  EXPECT_FALSE(z.sleep->awake()) << devices.Logs();
  z.root->transform().SetPosition({1, 0, 1});
  step(3);
  EXPECT_TRUE(z.sleep->awake());
  EXPECT_EQ(Count(devices.Logs(), "desativou"), 1);
  // The log holds three matches, two wakes and the one inside "desativou"; taking that one off
  // leaves 2.
  EXPECT_EQ(Count(devices.Logs(), "ativou") - 1, 2) << "woken at the start and again coming back";
}

// On the network the zone switches the server's zombie: a client's copy that leaves a zone on its
// own screen keeps following the server's poses.
TEST(ZombieZone, SwitchesTheServersZombieAndLeavesAClientsCopyAsItIs) {
  // Both devices get the same enter and exit. On the client SwitchOf turns the spawned copy away,
  // so neither call has any effect there.
  combat_test::CombatNet net(2);
  support::WriteFile(net.net().assets() / "templates/test/Sleeper.json", R"({"name": "Sleeper", "tag": "Zumbi",
      "components": [{"type": "NetworkIdentity"}, {"type": "TestFighter", "DestroyOnDead": false},
        {"type": "CharacterMotor"}, {"type": "BoxCollider"},
        {"type": "Desativarmotores", "CharacterMoto": ""}]})");
  net.Register("templates/test/Sleeper");
  uint32_t id = net.Spawn({0, 0, 0}, "", "zombies", -1, "templates/test/Sleeper");
  ASSERT_NE(id, 0u);
  struct Case {
    int device;
    bool switches;
  };
  // The client goes first, while the server's zombie is still awake, so a copy found asleep could
  // only be the client zone's doing.
  for (const Case& c : {Case{1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.device);
    engine::World& w = net[c.device];
    engine::World::Scope scope(w);
    GameObject& zombie = net.On(c.device, id)->gameObject();
    auto* zone = w.CreateObject("Zone")->AddComponent<game::AtivarZumbis>();
    auto* sleep = zombie.GetComponent<Desativarmotores>();
    // One collider in and out takes the count from 1 to 0, which puts the server's zombie to sleep
    // without a frame between.
    zone->OnTriggerEnter(*zombie.GetComponent<engine::BoxCollider>());
    zone->OnTriggerExit(*zombie.GetComponent<engine::BoxCollider>());
    EXPECT_EQ(sleep->awake(), !c.switches);
    EXPECT_EQ(zombie.GetComponent<game::CharacterMotor>()->enabled(), !c.switches);
  }
}

}  // namespace
