// Damage and the life cycle across a host and two clients: the team rule, the HP ceiling, one
// death per life with a dead body on every peer, destruction, respawn and late joiners.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>

#include "engine/core/World.h"
#include "game/hub/VantorManager.h"
#include "game/players/PlayerManager.h"
#include "game/world/PlayerSpawner.h"
#include "tests/support/CombatTestWorld.h"

namespace {

using combat_test::CombatNet;
using combat_test::OnDevice;
using combat_test::TestFighter;
using engine::Vec3;


// True only if each device from 0 through net.joined(), inclusive, holds a copy of the object and
// that copy passes check. With two clients joined that is devices 0, 1 and 2. A missing copy
// counts as a failure, so a StepUntil that polls this keeps waiting until the object has arrived
// everywhere.
bool AllSee(CombatNet& net, uint32_t id, const std::function<bool(TestFighter&)>& check) {
  for (int i = 0; i <= net.joined(); ++i) {
    TestFighter* f = net.On(i, id);
    if (!f || !check(*f)) return false;
  }
  return true;
}

TEST(DamageOnHostAndClients, TheTeamRuleRefusesOnlyTheVictimsOwnNonEmptyTeam) {
  struct Case {
    const char* victimTeam;
    const char* attackerTeam;
    int hpAfter;
  } cases[] = {
      {"red", "red", 100},  // friendly fire
      {"red", "", 90},      // no team hurts everybody
      {"", "red", 90},      // an object without a team is hurt by all
      {"red", "blue", 90},
      {"", "", 90},
  };
  CombatNet net;
  for (const Case& c : cases) {
    // A fresh victim per row starts at full HP. A reused one would still hold "7" from the row
    // before, and the wait below would end before the new hit had arrived.
    uint32_t id = net.Spawn({0, 0, 0}, "", c.victimTeam);
    ASSERT_NE(id, 0u) << net.Logs();
    OnDevice(net, 0, id, [&](TestFighter& f) { f.ApplyDamage(10, {0, 0, 1}, "7", c.attackerTeam); });
    // The wait is on the attacker's ID, not on HP: in the refused row HP stays at 100 and gives no
    // change to wait for.
    EXPECT_TRUE(net.StepUntil([&] { return AllSee(net, id, [&](TestFighter& f) { return f.LastHitByID.get() == "7"; }); },
                              60))
        << "the last attacker is kept even for a refused hit";
    // Extra frames, so that an HP change which arrives after the ID still counts in the check.
    net.Step(5);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(net.On(i, id)->HP.get(), c.hpAfter) << c.victimTeam << " hit by " << c.attackerTeam << " on " << i;
  }
}

TEST(DamageOnHostAndClients, ClientsApplyNoDamageAndHpIsCutBackToHpMax) {
  CombatNet net;
  uint32_t id = net.Spawn({0, 0, 0}, "", "");
  // The call runs on client 1's own copy. AllSee covers that copy too, so a local change of HP
  // would fail the test just as a replicated one would.
  OnDevice(net, 1, id, [](TestFighter& f) { f.ApplyDamage(30, {}, "1", ""); });
  net.Step(5);
  EXPECT_TRUE(AllSee(net, id, [](TestFighter& f) { return f.HP.get() == 100; })) << "only the server changes HP";

  OnDevice(net, 0, id, [](TestFighter& f) {
    // 100 - (-50) = 150. The value is read inside the same callback because the ceiling is applied
    // only as later frames run.
    f.ApplyDamage(-50, {}, "", "");
    EXPECT_EQ(f.HP.get(), 150) << "a negative damage heals past the maximum for one frame";
  });
  net.Step(10);
  EXPECT_TRUE(AllSee(net, id, [](TestFighter& f) { return f.HP.get() == 100 && f.IsAlive; }));

  // Hits at the ends of the int range neither wrap around nor kill twice.
  OnDevice(net, 0, id, [](TestFighter& f) {
    // The lowest int has no positive counterpart: 100 plus 2147483648 does not fit in an int, so
    // the sum must stop at 2147483647.
    f.ApplyDamage(std::numeric_limits<int>::min(), {}, "", "");
    EXPECT_EQ(f.HP.get(), std::numeric_limits<int>::max()) << "a huge heal saturates";
  });
  net.Step(2);
  OnDevice(net, 0, id, [](TestFighter& f) {
    // From a full 100 this gives -2147483547, which still fits in an int. Had HP still been at the
    // int maximum it would give 0, so the check for at most 0 holds in both cases.
    f.ApplyDamage(std::numeric_limits<int>::max(), {}, "", "");
    EXPECT_LE(f.HP.get(), 0);
    EXPECT_FALSE(f.IsAlive);
  });
}

TEST(DamageOnHostAndClients, ADeathIsAnnouncedOnceAndEveryPeerMakesOneBodyForItsLifetime) {
  CombatNet net;
  uint32_t id = net.Spawn({3, 0, 4}, "5", "red");
  // A turned character lets the pose check below tell a copied rotation from a default one. The
  // steps after it give the turn time to reach the clients before the death.
  OnDevice(net, 0, id, [](TestFighter& f) { f.transform().SetRotation(engine::math::Euler(0, 90, 0)); });
  net.Step(20);
  OnDevice(net, 0, id, [](TestFighter& f) {
    f.ApplyDamage(10000, {0, 0, 2}, "9", "blue");
    EXPECT_EQ(f.HP.get(), -9900) << "no lower clamp";
  });
  ASSERT_TRUE(net.StepUntil([&] { return AllSee(net, id, [](TestFighter& f) { return f.kills == 1; }); }, 120))
      << net.Logs();
  // Ref rather than a raw pointer, because the test looks at these again after the bodies are
  // destroyed, when a Ref tests false.
  std::vector<engine::Ref<engine::GameObject>> bodies;
  for (int i = 0; i < 3; ++i) {
    TestFighter* f = net.On(i, id);
    EXPECT_EQ(f->HP.get(), -9900);
    EXPECT_FALSE(f->IsAlive);
    EXPECT_EQ(f->killLines, std::vector<std::string>{"9>5:Kill"}) << "device " << i;
    EXPECT_FALSE(f->gameObject().GetChild(0)->activeSelf()) << "the living parts are off";
    engine::GameObject* body = f->deadBody();
    ASSERT_NE(body, nullptr) << "device " << i;
    EXPECT_FLOAT_EQ(body->transform().position().x, 3);
    EXPECT_LT(engine::math::Angle(body->transform().rotation(), engine::math::Euler(0, 90, 0)), 0.1f)
        << "the body takes the pose of the character";
    // Body and character are compared on the same device, so the part positions can be required to
    // match exactly, without a network tolerance.
    EXPECT_EQ(body->Find("Torso")->transform().position(), f->gameObject().Find("Torso")->transform().position());
    bodies.emplace_back(body);
  }

  // Further hits on the dead change no HP and announce nothing; a heal that does not revive
  // it does not make the next hit a second death.
  OnDevice(net, 0, id, [](TestFighter& f) {
    f.ApplyDamage(10, {}, "8", "");
    EXPECT_EQ(f.HP.get(), -9900);
    f.HP = 40;
  });
  net.Step(5);
  // 60 is more than the 40 just written, so this hit would cross zero again if it were applied.
  // The kill count must stay at 1 even so.
  OnDevice(net, 0, id, [](TestFighter& f) { f.ApplyDamage(60, {}, "8", ""); });
  net.Step(20);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(net.On(i, id)->kills, 1) << "device " << i;
    // Compares identity, not mere presence: a body that was replaced by a second one would fail
    // here.
    EXPECT_EQ(net.On(i, id)->deadBody(), bodies[size_t(i)].get()) << "no second body on " << i;
  }

  // Lifetime 1 s: gone on every peer after it; the character itself is kept (DestroyOnDead off).
  net.Step(60);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(bodies[size_t(i)]) << "device " << i;
    EXPECT_NE(net.On(i, id), nullptr);
  }
}

TEST(DamageOnADedicatedServer, DeathsAndRespawnsReachTheClientsThoughTheServerRunsNoHooksOfItsOwn) {
  CombatNet net(3, -1, /*dedicated=*/true);
  ASSERT_FALSE(net.system(0).localClientActive());
  int client = net.ConnectionOf(1);
  // Passing client 1's connection makes that client the owner, which the respawn request further
  // down relies on.
  uint32_t id = net.Spawn({0, 0, 0}, std::to_string(client), "", client);
  ASSERT_NE(id, 0u) << net.Logs();
  OnDevice(net, 0, id, [](TestFighter& f) { f.ApplyDamage(100, {}, "4", ""); });
  // Device 0 is left out of this wait since it has no local client. Its own copy is checked
  // directly through IsAlive and the body.
  ASSERT_TRUE(net.StepUntil([&] { return net.On(1, id)->kills == 1 && net.On(2, id)->kills == 1; }, 60)) << net.Logs();
  EXPECT_FALSE(net.On(0, id)->IsAlive) << "the server switched its copy off";
  EXPECT_NE(net.On(0, id)->deadBody(), nullptr);
  OnDevice(net, 1, id, [](TestFighter& f) { f.ReSpawn(-1); });
  ASSERT_TRUE(net.StepUntil([&] { return AllSee(net, id, [](TestFighter& f) { return f.IsAlive && f.HP.get() == 100; }); }, 60));
}

TEST(DamageOnHostAndClients, DestroyOnDeadRemovesTheObjectEverywhereAndDieByLifeTimeShortensTheBody) {
  CombatNet net;
  uint32_t id = net.Spawn({0, 0, 0}, "", "", -1, "templates/test/Crate");
  ASSERT_NE(id, 0u);
  // One hit of 50 is enough to kill the crate, where the default template starts with 100 HP.
  OnDevice(net, 0, id, [](TestFighter& f) { f.ApplyDamage(50, {}, "2", ""); });
  ASSERT_TRUE(net.StepUntil([&] { return AllSee(net, id, [](TestFighter& f) { return f.deadBody() != nullptr; }); }, 60));
  std::vector<engine::Ref<engine::GameObject>> bodies;
  for (int i = 0; i < 3; ++i) {
    bodies.emplace_back(net.On(i, id)->deadBody());
    EXPECT_FLOAT_EQ(net.On(i, id)->DeadReplaceLifeTime, 3);
  }
  // At 60 steps a second this is 2 s, still short of the 3 s lifetime. The wait of up to 90 steps
  // after it reaches 3.5 s and so spans the moment of removal.
  net.Step(60 * 2);
  for (int i = 0; i < 3; ++i) EXPECT_NE(net.On(i, id), nullptr) << "not before 3 s";
  EXPECT_TRUE(net.StepUntil([&] { return !net.On(0, id) && !net.On(1, id) && !net.On(2, id); }, 90));
  net.Step(30);
  for (auto& body : bodies) EXPECT_FALSE(body) << "the body lived 3 s";
}

TEST(DamageOnHostAndClients, ALateJoinerSeesTheDeadDisabledWithoutABodyAndLaterDeathsAsDeaths) {
  // Only client 1 is in at the start; device 2 stays out until Join(2), after the first death has
  // been settled.
  CombatNet net(3, /*joined=*/1);
  uint32_t dead = net.Spawn({0, 0, 0}, "", "");
  uint32_t alive = net.Spawn({2, 0, 0}, "", "");
  OnDevice(net, 0, dead, [](TestFighter& f) { f.ApplyDamage(100, {}, "", ""); });
  net.Step(10);
  ASSERT_TRUE(net.Join(2)) << net.Logs();
  ASSERT_TRUE(net.StepUntil([&] { return net.On(2, dead) && net.On(2, alive); }, 120));
  net.Step(5);
  TestFighter* late = net.On(2, dead);
  EXPECT_FALSE(late->IsAlive);
  EXPECT_FALSE(late->gameObject().GetChild(0)->activeSelf());
  EXPECT_EQ(late->deadBody(), nullptr);
  // The joiner receives the death as an existing state, so it must neither count a kill nor make a
  // body for it.
  EXPECT_EQ(late->kills, 0);

  // The late joiner only ever hears the fatal HP, and still sees it as a death.
  OnDevice(net, 0, alive, [](TestFighter& f) { f.ApplyDamage(100, {}, "3", ""); });
  ASSERT_TRUE(net.StepUntil([&] { return net.On(2, alive)->kills == 1; }, 60));
  EXPECT_NE(net.On(2, alive)->deadBody(), nullptr);
}

TEST(DamageOnHostAndClients, ClientsCannotAnnounceDeathsNorRespawnTheLiving) {
  CombatNet net;
  int client = net.ConnectionOf(1);
  uint32_t id = net.Spawn({0, 0, 0}, std::to_string(client), "", client);
  ASSERT_NE(id, 0u);
  // Client 1 owns this object, so the request is refused even though it comes from the owner.
  OnDevice(net, 1, id, [](TestFighter& f) { f.Cmd<&TestFighter::CmdOnDead>(std::string("1"), std::string("2"), std::string("Kill")); });
  // 100 - 40 = 60. Starting the respawn attempt below full HP makes a wrongly granted one visible
  // as 100.
  OnDevice(net, 0, id, [](TestFighter& f) { f.ApplyDamage(40, {}, "", ""); });
  net.Step(10);
  OnDevice(net, 1, id, [](TestFighter& f) { f.ReSpawn(0); });
  net.Step(10);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(net.On(i, id)->kills, 0) << "device " << i;
    EXPECT_EQ(net.On(i, id)->HP.get(), 60) << "a living character is not healed by a respawn";
    EXPECT_EQ(net.On(i, id)->respawns, 0);
  }
  // The two log lines show that the requests were turned down, and not merely lost on the way.
  EXPECT_NE(net.Logs().find("CmdOnDead from connection"), std::string::npos);
  EXPECT_NE(net.Logs().find("CmdRespawn ignored"), std::string::npos);
}

TEST(DamageOnHostAndClients, TheOwnerRespawnsItsDeadCharacterAtASpawnMarkerKeepingItsTeam) {
  CombatNet net;
  {
    // The marker and managers are added to the host's world alone, so the clients can learn the
    // new position only from the host.
    engine::World::Scope scope(net[0]);
    engine::GameObject* marker = net[0].CreateObject("Spawn");
    // Far from the spawn point at the origin, so a character that revives where it died fails the
    // position check.
    marker->transform().SetPosition({20, 0, -4});
    marker->AddComponent<game::PlayerSpawner>();
    engine::GameObject* hub = net[0].CreateObject("Managers");
    // Only its spawn points are wanted here: no panels, no watch of a local character.
    hub->AddComponent<game::PlayerManager>()->SetEnabled(false);
    hub->AddComponent<game::VantorManager>();
  }
  int client = net.ConnectionOf(1);
  uint32_t id = net.Spawn({0, 0, 0}, std::to_string(client), "red", client);
  OnDevice(net, 0, id, [](TestFighter& f) { f.ApplyDamage(100, {}, "", ""); });
  ASSERT_TRUE(net.StepUntil([&] { return AllSee(net, id, [](TestFighter& f) { return !f.IsAlive; }); }, 60));
  OnDevice(net, 1, id, [](TestFighter& f) { f.ReSpawn(0); });
  ASSERT_TRUE(net.StepUntil([&] { return AllSee(net, id, [](TestFighter& f) { return f.IsAlive && f.respawns == 1; }); }, 120))
      << net.Logs();
  // Gives the moved position time to settle on the clients before it is compared to within 0.01.
  net.Step(30);
  for (int i = 0; i < 3; ++i) {
    TestFighter* f = net.On(i, id);
    EXPECT_EQ(f->HP.get(), 100);
    EXPECT_EQ(f->Team.get(), "red");
    EXPECT_EQ(f->respawnMessages, 1) << "the Respawn message reached the object";
    EXPECT_TRUE(f->gameObject().GetChild(0)->activeSelf());
    EXPECT_LT(glm::length(f->transform().position() - Vec3(20, 0, -4)), 0.01f) << "device " << i;
  }
  EXPECT_NE(net.Logs().find("RPC respawn"), std::string::npos);
}

}  // namespace
