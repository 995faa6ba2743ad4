// Weapons across devices: the server's bounds on a client's shot, body parts and their
// multipliers, the hit marker of the attacker alone, kills both ways between a client and the
// host, and a pickup reached by several rays and a hand at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/characters/ShotLimits.h"
#include "game/combat/Crosshair.h"
#include "game/combat/FPSRayActive.h"
#include "game/control/FPSController.h"
#include "game/items/CharacterInventory.h"
#include "tests/support/WeaponTestWorld.h"

namespace {

using combat_test::OnDevice;
using combat_test::TestFighter;
using engine::Vec3;
using weapon_test::WeaponNet;

// The eye sits 1.6 above a fighter's origin. Shots start there, so a target point at that height
// is hit by a level ray.
const Vec3 kEye{0, 1.6f, 0};

// From a shooter's eye at `from` towards a point, with the rifle's force.
std::vector<Vec3> Towards(Vec3 from, Vec3 point) { return {glm::normalize(point - (from + kEye)) * 10.f}; }

// Each figure is the strongest in the catalog taken by itself, so together they need not describe
// one weapon: the damage of 20 is the rifle's and the 8 pellets are the shotgun's. For the fire
// rate the strongest is the shortest time between shots.
TEST(ShotLimits, AreTheStrongestFiguresOfTheCatalogsHeldItems) {
  WeaponNet net(1);
  engine::World::Scope scope(net[0]);
  const game::ShotLimits* limits = game::CatalogShotLimits::Of(net[0]);
  ASSERT_NE(limits, nullptr);
  EXPECT_EQ(limits->damage, 20);      // the rifle's
  EXPECT_EQ(limits->pellets, 8u);     // the shotgun's
  EXPECT_EQ(limits->distance, 100);   // the rifle's
  EXPECT_EQ(limits->penetrate, 1);
  EXPECT_FLOAT_EQ(limits->fireRate, 0.09f);  // the rifle's
}

// The cases sit on a limit and one step past it: damage 20 is relayed and 21 refused, 8 pellets
// pass and 9 do not, a reach of 100 passes and 101 does not. The enormous hit uses the largest
// int, which must be refused like any other excess.
TEST(ShotLimits, TheServerRefusesAClientsShotBeyondThemWithALogLine) {
  struct Case {
    const char* what;
    size_t pellets;
    int damage;
    float distance;
    int penetrate;
    const char* refusal;  // nullptr: relayed
  } cases[] = {
      {"a rifle shot", 1, 20, 100, 1, nullptr},
      {"a shotgun shot", 8, 12, 30, 1, nullptr},
      {"more damage", 1, 21, 100, 1, "more damage than any held item deals"},
      {"more pellets", 9, 12, 30, 1, "more pellets than any held item fires"},
      {"further", 1, 20, 101, 1, "further than any held item reaches"},
      {"through more victims", 1, 20, 100, 2, "more victims than any held item passes through"},
      {"an enormous hit", 1, 2147483647, 100, 1, "more damage than any held item deals"},
  };
  WeaponNet net(2);
  // A player's ID is the number of its connection written as text. The shooter is also owned by
  // that connection, so the commands below leave from the client and are judged on the server.
  std::string me = std::to_string(net.ConnectionOf(1));
  uint32_t id = net.Shooter({0, 0, 0}, me, "", net.ConnectionOf(1));
  ASSERT_NE(id, 0u) << net.Logs();
  for (const Case& c : cases) {
    size_t before = net.On(0, id)->shots.size();
    OnDevice(net, 1, id, [&](TestFighter& f) {
      f.DoDamage(kEye, std::vector<Vec3>(c.pellets, Vec3(0, 0, 10)), c.damage, c.distance, c.penetrate, me, "");
    });
    // Twenty frames carry the command to the server. They also keep the cases a third of a second
    // apart, so none of them is refused for its rate instead of its figures.
    net.Step(20);
    // Counted on the server's copy of the shooter. A relayed shot adds one entry whatever its
    // number of pellets, and a refused one adds nothing.
    EXPECT_EQ(net.On(0, id)->shots.size(), before + (c.refusal ? 0 : 1)) << c.what;
    if (c.refusal) {
      EXPECT_NE(net.Logs().find(std::string("refused: ") + c.refusal), std::string::npos) << c.what;
    }
  }

  // No held item bites: a client's overlap, even a small one, goes nowhere.
  size_t bites = net.On(0, id)->shots.size();
  OnDevice(net, 1, id, [&](TestFighter& f) { f.DoOverlapDamage(kEye, {0, 0, 1}, 5, 1, 0.5f, me, ""); });
  net.Step(20);
  EXPECT_EQ(net.On(0, id)->shots.size(), bites);
  EXPECT_NE(net.Logs().find("refused: no held item bites"), std::string::npos);

  // Ten shots in one frame: the burst passes, the rest is refused.
  net.Step(60);
  // The second that has just passed lets the shot allowance recover from the cases above, so the
  // full burst is available again and the count below can be exact.
  size_t before = net.On(0, id)->shots.size();
  OnDevice(net, 1, id, [&](TestFighter& f) {
    for (int i = 0; i < 10; ++i) f.DoDamage(kEye, {{0, 0, 10}}, 20, 100, 1, me, "");
  });
  net.Step(10);
  EXPECT_EQ(net.On(0, id)->shots.size(), before + size_t(game::ShotAllowance::kShotBurst));
  EXPECT_NE(net.Logs().find("refused: more shots a second than any held item fires"), std::string::npos);
  // At the rifle's own pace (every sixth frame, 0.1 s) every shot passes.
  net.Step(60);
  before = net.On(0, id)->shots.size();
  // The burst is smaller than ten, as the refused shots above show, so it cannot cover twenty.
  // They pass only if the allowance refills as fast as the weapon fires: one shot per 0.1 s
  // against a limit of 0.09 s.
  for (int i = 0; i < 20; ++i) {
    OnDevice(net, 1, id, [&](TestFighter& f) { f.DoDamage(kEye, {{0, 0, 10}}, 20, 100, 1, me, ""); });
    net.Step(6);
  }
  net.Step(10);
  EXPECT_EQ(net.On(0, id)->shots.size(), before + 20);
}

// From 100 health, one hit of 20 leaves 50 after a head shot (times 2.5), 80 after a torso shot
// (times 1) and 90 after a leg shot (times 0.5).
TEST(BodyParts, TheHeadTakesMoreThanTheTorsoAndTheTorsoMoreThanTheLegs) {
  struct Case {
    const char* part;
    float height;
    int hp;  // after one rifle shot of 20
  } cases[] = {{"Head", 1.65f, 50}, {"Torso", 1.2f, 80}, {"Legs", 0.45f, 90}};
  WeaponNet net(1);
  uint32_t me = net.Shooter({0, 0, 0}, "0");
  for (const Case& c : cases) {
    // A fresh target for each part, since the expected health assumes an unhurt one.
    uint32_t target = net.Shooter({0, 0, 5}, "", "", -1);
    net.Step(2);
    OnDevice(net, 0, me, [&](TestFighter& f) { f.DoDamage(kEye, Towards({0, 0, 0}, {0, c.height, 5}), 20, 100, 1, "0", ""); });
    net.Step(2);
    EXPECT_EQ(net.On(0, target)->HP.get(), c.hp) << c.part;
    EXPECT_EQ(net.On(0, target)->LastHitByID.get(), "0") << c.part;
    // The used target is moved far off the line of fire. The next one stands on the same spot, and
    // the shot passes through one victim only, so a body left there could take the hit instead.
    OnDevice(net, 0, target, [](TestFighter& f) { f.transform().SetPosition({50, 0, 50}); });
    net.Step(2);
  }
}

TEST(HitMarker, ShowsForTheAttackerAloneAndOnlyForItsDuration) {
  WeaponNet net(2);
  std::string client = std::to_string(net.ConnectionOf(1));
  uint32_t host = net.Shooter({-1, 0, 0}, "0", "", 0);
  uint32_t guest = net.Shooter({1, 0, 0}, client, "", net.ConnectionOf(1));
  uint32_t zombie = net.Shooter({0, 0, 6}, "", "zombies", -1);
  ASSERT_TRUE(host && guest && zombie) << net.Logs();
  // One crosshair per device, index 0 for the host and 1 for the client. Each is attached to the
  // weapon which that device's own player holds.
  game::Crosshair* sight[2] = {};
  auto showing = [&](int i) {
    engine::World::Scope scope(net[i]);
    return sight[i]->HitShowing();
  };
  for (int i : {0, 1}) {
    game::FPSWeaponEquipment* held = net.Hold(i, i == 0 ? host : guest, "RifleHeld");
    ASSERT_NE(held, nullptr);
    // A component must be added with its own device's world as the current one, hence a scope per
    // turn of the loop.
    engine::World::Scope scope(net[i]);
    sight[i] = held->gameObject().AddComponent<game::Crosshair>();
  }
  net.Step(2);
  struct Shot {
    int device;
    uint32_t shooter;
    Vec3 from;
  } shots[] = {{0, host, {-1, 0, 0}}, {1, guest, {1, 0, 0}}};
  for (const Shot& s : shots) {
    OnDevice(net, s.device, s.shooter, [&](TestFighter& f) {
      // A damage of 1 keeps the target alive through both shots. The two shooters stand one unit
      // either side of the middle, so each aims from its own position.
      f.DoDamage(f.transform().position() + kEye, Towards(s.from, {0, 1.2f, 6}), 1, 100, 1, f.ID.get(), "");
    });
    // The host's and the client's shots need different times to come back as a confirmed hit, so
    // the test waits for the marker, up to half a second, instead of stepping a fixed number of
    // frames.
    ASSERT_TRUE(net.StepUntil([&] { return showing(s.device); }, 30)) << "device " << s.device;
    EXPECT_FALSE(showing(1 - s.device)) << "another player's hit lights no marker";
    // The marker lasts 0.2 s, which is 12 frames. Two more give a margin, 14 in all.
    net.Step(int(0.2f * 60) + 2);
    EXPECT_FALSE(showing(s.device)) << "the marker goes after its duration";
  }
}

// The client shoots first and the host second, so a kill is proved in both directions between the
// same two players. Device 2 owns neither of them and only watches, which shows that the outcome
// reaches an uninvolved peer.
TEST(HostAndClient, EachKillsTheOtherWithHeadShotsDeathAnnouncedOnceBodyEverywhereThenRespawn) {
  WeaponNet net(3);
  std::string client = std::to_string(net.ConnectionOf(1));
  uint32_t host = net.Shooter({0, 0, 0}, "0", "", 0);
  uint32_t guest = net.Shooter({0, 0, 5}, client, "", net.ConnectionOf(1));
  ASSERT_TRUE(host && guest) << net.Logs();
  struct Duel {
    int device;
    uint32_t killer, victim;
    std::string killerID, victimID;
  } duels[] = {{1, guest, host, client, "0"}, {0, host, guest, "0", client}};
  for (const Duel& d : duels) {
    // Two head shots of 20 x 2.5; the third finds a dead body's place and hurts nobody.
    for (int shot = 0; shot < 3; ++shot) {
      OnDevice(net, d.device, d.killer, [&](TestFighter& f) {
        Vec3 from = f.transform().position();
        // The aim uses the victim's position as the killer's own device sees it, as a real
        // player's would.
        Vec3 head = net.On(d.device, d.victim)->transform().position() + Vec3(0, 1.65f, 0);
        f.DoDamage(from + kEye, Towards(from, head), 20, 100, 1, f.ID.get(), "");
      });
      net.Step(8);
    }
    // Waits on the watching device. The ten frames after it leave time for a second announcement
    // to arrive, which the exact counts below would then catch.
    ASSERT_TRUE(net.StepUntil([&] { return net.On(2, d.victim)->deaths > 0; }, 60)) << net.Logs();
    net.Step(10);
    for (int i = 0; i < 3; ++i) {
      TestFighter* v = net.On(i, d.victim);
      EXPECT_FALSE(v->IsAlive) << "device " << i;
      EXPECT_EQ(v->deaths, 1) << "device " << i << ": the death is announced once";
      ASSERT_EQ(v->killLines.size(), 1u) << "device " << i;
      EXPECT_EQ(v->killLines[0], d.killerID + ">" + d.victimID + ":Kill");
      EXPECT_NE(v->deadBody(), nullptr) << "device " << i << ": the body lies on every peer";
    }
    // With two duelling devices the victim's is the other one: device 1 when the host killed,
    // device 0 when the client did. The respawn is asked for there, by the victim's owner.
    OnDevice(net, d.device == 0 ? 1 : 0, d.victim, [](TestFighter& f) { f.ReSpawn(-1); });
    // Health is compared only once the victim is alive on all three devices, since the respawn
    // does not reach them in the same frame.
    ASSERT_TRUE(net.StepUntil(
        [&] {
          for (int i = 0; i < 3; ++i)
            if (!net.On(i, d.victim)->IsAlive) return false;
          return true;
        },
        120));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(net.On(i, d.victim)->HP.get(), 100) << "device " << i;
    // Reset the counters' meaning for the next duel: a second death would be a second line.
    for (int i = 0; i < 3; ++i) {
      net.On(i, d.victim)->deaths = 0;
      net.On(i, d.victim)->killLines.clear();
    }
  }
}

// Two rays from each of two players and one direct pickup make five requests for the same item
// before a single frame passes. Only the first to be served may succeed.
TEST(PickupByRay, AnItemReachedByTwoRaysAndAHandInOneFrameIsGivenOnce) {
  WeaponNet net(1);
  uint32_t left = net.Shooter({-0.4f, 0, 0}, "0");
  uint32_t right = net.Shooter({0.4f, 0, 0}, "0");
  ASSERT_TRUE(left && right) << net.Logs();
  engine::GameObject* beans = nullptr;
  {
    engine::World::Scope scope(net[0]);
    // The drop holds five units at eye height, midway between the two players, so the rays of both
    // can reach it.
    beans = game::ItemData::SpawnDrop(net.catalog(0)->ItemsList[3], -1, 5, {0, 1.6f, 1.5f}, engine::math::Identity());
  }
  ASSERT_NE(beans, nullptr) << net.Logs();
  net.Step(2);
  {
    engine::World::Scope scope(net[0]);
    for (uint32_t who : {left, right}) {
      TestFighter* f = net.On(0, who);
      Vec3 eye = f->transform().position() + kEye;
      f->rayActive->ActiveRay(eye, glm::normalize(Vec3(0, 1.6f, 1.5f) - eye));
      f->rayActive->ActiveRay(eye, glm::normalize(Vec3(0, 1.6f, 1.5f) - eye));
    }
    beans->GetComponent<game::ItemData>()->Pickup(net.On(0, left));  // the hand
  }
  net.Step(5);
  engine::World::Scope scope(net[0]);
  int total = 0;
  // The sum over both inventories is checked, because which of the two players wins is not part of
  // the rule. A total of 10 would mean that the item was given twice.
  for (uint32_t who : {left, right}) total += net.On(0, who)->inventory->GetItemNumByIndex(3);
  EXPECT_EQ(total, 5);
  std::string logs = net.Logs();
  size_t first = logs.find("Item XB3 x5 handed to");
  ASSERT_NE(first, std::string::npos) << logs;
  // The search resumes one character after the first match, so it finds only a second hand-over
  // line.
  EXPECT_EQ(logs.find("Item XB3 x5 handed to", first + 1), std::string::npos) << "handed over once";
}

}  // namespace

namespace {

// The controls as the player uses them: the look names what the crosshair rests on, F picks it up
// through the server, and the fire and reload buttons reach the weapon in hand.
TEST(PlayerControls, TheLookNamesTheItemAheadFPicksItUpAndTheButtonsReachTheHeldWeapon) {
  WeaponNet net(2);
  std::string me = std::to_string(net.ConnectionOf(1));
  uint32_t id = net.Shooter({0, 0, 0}, me, "", net.ConnectionOf(1));
  ASSERT_NE(id, 0u) << net.Logs();
  {
    engine::World::Scope scope(net[0]);
    ASSERT_NE(game::ItemData::SpawnDrop(net.catalog(0)->ItemsList[3], -1, 5, {0, 1.6f, 2}, engine::math::Identity()),
              nullptr);
  }
  game::ItemData* seen = nullptr;
  // The item is spawned on the host, so the client has to wait for its own copy to appear. seen
  // points to the object in the client's world, the one its look ray can meet.
  ASSERT_TRUE(net.StepUntil([&] {
    engine::World::Scope scope(net[1]);
    for (game::ItemData* item : net[1].FindObjectsOfType<game::ItemData>())
      if (item->gameObject().activeInHierarchy() && item->ItemName == "Beans") seen = item;
    return seen != nullptr;
  }, 60));
  game::FPSController* fps = net.On(1, id)->gameObject().GetComponent<game::FPSController>();
  {
    engine::World::Scope scope(net[1]);
    // Checking() casts the look ray and marks what it meets. It runs before Interactive(), in the
    // order the player would look and then press F.
    fps->Checking();
    EXPECT_TRUE(seen->ShowInfo) << "the look ray reached the item";
    EXPECT_EQ(seen->InfoText(), "Beans x 5");
    fps->Interactive();  // F
  }
  // The pickup goes to the server and the result comes back, so the client's inventory is polled
  // for up to a second rather than read at once.
  ASSERT_TRUE(net.StepUntil([&] {
    engine::World::Scope scope(net[1]);
    return net.On(1, id)->inventory->GetItemNumByIndex(3) == 5;
  }, 60)) << net.Logs();

  game::FPSWeaponEquipment* rifle = net.Hold(1, id, "RifleHeld");
  ASSERT_NE(rifle, nullptr);
  // The weapon's first shot waits a fire rate from its start, and ten frames cover the rifle's
  // 0.09 s.
  net.Step(10);
  {
    engine::World::Scope scope(net[1]);
    fps->Trigger1(true);
    EXPECT_EQ(rifle->Ammo, 29) << "the fire button reached the rifle";
    fps->Trigger1(false);
    // With 10 of 30 rounds there is room in the magazine, so the first reload can be refused only
    // for want of a reserve. Adding 20 rounds is the one change before the second, which starts.
    rifle->Ammo = 10;
    fps->Reload();
    EXPECT_FALSE(rifle->reloading) << "nothing to load";
    net.On(1, id)->inventory->AddItemByIndex(1, 20, -1);
    fps->Reload();
    EXPECT_TRUE(rifle->reloading) << "the reload button reached the rifle";
  }
  // The magazine fell on the client at once, while the damage command still has to travel. Exactly
  // one is expected, since neither letting go nor reloading is a shot.
  EXPECT_TRUE(net.StepUntil([&] { return net.On(0, id)->shots.size() == 1; }, 30)) << "the shot reached the server";
}

}  // namespace
