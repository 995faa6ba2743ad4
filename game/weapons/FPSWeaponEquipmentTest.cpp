// The held weapon on a host: fire rate, the magazine's last round, reload cycles from the
// inventory, pellets, the record's loaded rounds, zoom, the counter, the aim assist's share of the
// trigger, and the action buttons.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Time.h"
#include "engine/gui/GuiRecorder.h"
#include "engine/physics/BoxCollider.h"
#include "game/control/FPSController.h"
#include "game/items/CharacterInventory.h"
#include "game/weapons/ControladorControles.h"
#include "game/weapons/Raycast.h"
#include "tests/support/WeaponTestWorld.h"

namespace {

using engine::Vec3;
using weapon_test::WeaponNet;

// The host's own player holding a weapon, its ammunition in reserve.
struct Armed {
  explicit Armed(const char* held = "RifleHeld", int reserve = 0) {
    me = net.Shooter({0, 0, 0}, "0");
    weapon = net.Hold(0, me, held);
    // Item index 1 is the ammunition, the same index Reserve() counts. It goes in before the ten
    // frames below, so the weapon finds its reserve in place once it runs.
    if (reserve > 0) Do([&] { inventory()->AddItemByIndex(1, reserve, -1); });
    net.Step(10);  // the weapon starts, and its first shot waits a fire rate from then
  }
  // Runs fn with the host's world as the current one. Calls on the weapon and reads of
  // engine::Time go through here, while plain fields such as Ammo are read and set directly.
  template <class Fn>
  void Do(Fn&& fn) {
    engine::World::Scope scope(net[0]);
    fn();
  }
  game::CharacterInventory* inventory() { return net.On(0, me)->inventory.get(); }
  int Reserve() {
    engine::World::Scope scope(net[0]);
    return inventory()->GetItemNumByIndex(1);
  }
  // One entry is one damage command, not one pellet: a shotgun shot of eight directions adds a
  // single entry.
  size_t Shots() { return net.On(0, me)->shots.size(); }

  WeaponNet net;
  uint32_t me = 0;
  game::FPSWeaponEquipment* weapon = nullptr;
};

// Sixty frames are one second. The gap must exceed 0.09 s, and five frames (0.083 s) fall short,
// so an automatic fires on about every sixth frame (0.1 s): around ten shots, of which the test
// asks for at least eight.
TEST(WeaponFireRate, AnAutomaticFiresEveryFireRateWhileHeldAndASemiAutomaticOncePerPull) {
  Armed a;
  ASSERT_NE(a.weapon, nullptr) << a.net.Logs();
  std::vector<double> times;
  for (int frame = 0; frame < 60; ++frame) {
    int before = a.weapon->Ammo;
    a.Do([&] { a.weapon->Trigger(true); });
    // A shot shows as a drop in the magazine during the call itself. The time is taken before the
    // step, so it belongs to the frame that fired.
    if (a.weapon->Ammo != before) a.Do([&] { times.push_back(engine::Time::timeAsDouble()); });
    a.net.Step(1);
  }
  ASSERT_GE(times.size(), 8u);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i] - times[i - 1], 0.09) << "shot " << i;
  EXPECT_EQ(a.Shots(), times.size()) << "every shot became one damage command";

  // The trigger must be let go before the switch to one shot per pull, or the next press would not
  // count as a new pull. The ten frames that follow (0.17 s) outlast the fire rate, so the first
  // press below does fire.
  a.Do([&] { a.weapon->Trigger(false); });
  a.weapon->HoldFire = false;
  a.net.Step(10);
  int ammo = a.weapon->Ammo;
  // Pressed, let go, pressed again two frames after the shot: the second press is lost.
  for (bool fire : {true, false, true}) {
    a.Do([&] { a.weapon->Trigger(fire); });
    a.net.Step(1);
  }
  EXPECT_EQ(a.weapon->Ammo, ammo - 1) << "a press before the fire rate allows is lost";
  // Held for half a second: still that one shot.
  for (int frame = 0; frame < 30; ++frame) {
    // Thirty frames are more than five fire rates, so the rate no longer holds a shot back. What
    // does is that the trigger has stayed down since the lost press: a lost press is not kept for
    // later, and holding on does not make it a new pull.
    a.Do([&] { a.weapon->Trigger(true); });
    a.net.Step(1);
  }
  EXPECT_EQ(a.weapon->Ammo, ammo - 1) << "one shot a pull";
  a.Do([&] { a.weapon->Trigger(false); });
  a.net.Step(1);
  a.Do([&] { a.weapon->Trigger(true); });
  EXPECT_EQ(a.weapon->Ammo, ammo - 2);
}

// Both runs start with one round in the magazine and differ only in the reserve. Nobody calls
// Reload(): the frame after the last round has to start it by itself, and only when the inventory
// holds ammunition.
TEST(WeaponMagazine, TheLastRoundIsFiredAndAnEmptyMagazineReloadsOnlyFromAReserve) {
  for (int reserve : {0, 40}) {
    Armed a("RifleHeld", reserve);
    a.weapon->Ammo = 1;
    a.Do([&] { a.weapon->Trigger(true); });
    EXPECT_EQ(a.weapon->Ammo, 0);
    EXPECT_EQ(a.Shots(), 1u) << "the last round is a shot like the others";
    a.Do([&] { a.weapon->Trigger(false); });
    a.net.Step(1);
    EXPECT_EQ(a.weapon->reloading, reserve > 0) << "reserve " << reserve;
    EXPECT_EQ(a.weapon->AmmoHave, reserve);
    // Twenty frames (0.33 s) are well past the fire rate, so the silence of the next pull comes
    // from the empty magazine and not from firing too soon.
    a.net.Step(20);
    a.Do([&] { a.weapon->Trigger(true); });
    EXPECT_EQ(a.Shots(), 1u) << "an empty magazine is silent";
  }
}

// A step loads the smallest of the clip, the room left and the reserve. With 4/30, a clip of 10
// and 50 in reserve the steps are 10, 10 and then 6, since only six rounds fit. With 10/30, a clip
// of 30 and 12 in reserve the single step is 12. The inventory loses exactly what the magazine
// gains, and reloading ends at the step that fills the magazine or spends the reserve.
TEST(WeaponReload, EachStepLoadsAClipFromTheInventoryUntilFullOrTheReserveIsSpent) {
  struct Case {
    const char* what;
    int ammo, ammoMax, clip, reserve;
    std::vector<int> loads;    // the magazine after each step
    std::vector<int> removed;  // taken from the inventory by each step
  } cases[] = {
      {"4/30, clip 10, 50 in reserve", 4, 30, 10, 50, {14, 24, 30}, {10, 10, 6}},
      {"10/30, clip 30, 12 in reserve", 10, 30, 30, 12, {22}, {12}},
      {"one cartridge a cycle", 0, 6, 1, 100, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"the reserve runs out mid-cycle", 0, 30, 10, 15, {10, 15}, {10, 5}},
  };
  for (const Case& c : cases) {
    Armed a("RifleHeld", c.reserve);
    a.weapon->Ammo = c.ammo;
    a.weapon->AmmoMax = c.ammoMax;
    a.weapon->ClipSize = c.clip;
    a.Do([&] { a.weapon->Reload(); });
    ASSERT_TRUE(a.weapon->reloading) << c.what;
    std::vector<int> loads, removed;
    // The longest case takes six steps. The bound of ten ends the loop should reloading stay set,
    // and the check after the loop then reports it.
    for (int step = 0; step < 10 && a.weapon->reloading; ++step) {
      int before = a.Reserve();
      a.Do([&] { a.weapon->ReloadComplete(); });  // the reload animation's end
      loads.push_back(a.weapon->Ammo);
      removed.push_back(before - a.Reserve());
    }
    EXPECT_EQ(loads, c.loads) << c.what;
    EXPECT_EQ(removed, c.removed) << c.what;
    EXPECT_FALSE(a.weapon->reloading) << c.what << ": the weapon is ready again";
    // With reloading already false, ReloadComplete() must do nothing. In the cases that end with
    // rounds still in reserve, such as 26 left of 50, a careless step could otherwise take more.
    a.Do([&] { a.weapon->ReloadComplete(); });
    EXPECT_EQ(a.weapon->Ammo, c.loads.back()) << c.what << ": a stray animation event loads nothing";
  }
}

TEST(WeaponPellets, AShotgunShotIsOneCommandOfEightDirectionsOfTheWeaponsForce) {
  Armed a("ShotgunHeld", 10);
  // A weapon's first shot waits its fire rate from the start, and this second gives the shotgun
  // time for that beyond the ten frames of the constructor.
  a.net.Step(60);
  a.Do([&] { a.weapon->Trigger(true); });
  ASSERT_EQ(a.Shots(), 1u);
  EXPECT_EQ(a.net.On(0, a.me)->shots[0].directions, 8u);
  // The recorded command keeps only the number of directions, so a fresh set is drawn from the
  // weapon to look at the vectors themselves.
  std::vector<Vec3> directions;
  a.Do([&] { directions = a.weapon->Directions(); });
  ASSERT_EQ(directions.size(), 8u);
  for (size_t i = 0; i < directions.size(); ++i) {
    // The length is only near Force because the sideways spread shifts it slightly. The view looks
    // along +z, so with a force of 10 a z above 9.5 keeps a pellet within about 18 degrees of it.
    EXPECT_NEAR(glm::length(directions[i]), a.weapon->Force, 0.5f);
    EXPECT_GT(directions[i].z, 9.5f) << "along the view";
    for (size_t j = 0; j < i; ++j) EXPECT_NE(directions[i], directions[j]) << "each pellet spreads on its own";
  }
}

TEST(WeaponMagazine, InfiniteAmmunitionNeverRunsDown) {
  Armed a;
  a.weapon->InfinityAmmo = true;
  // Three rounds are fewer than the eight or more shots that a second of fire gives, so a magazine
  // that still counted would run dry and fail both checks.
  a.weapon->Ammo = 3;
  for (int frame = 0; frame < 60; ++frame) {
    a.Do([&] { a.weapon->Trigger(true); });
    a.net.Step(1);
  }
  EXPECT_GE(a.Shots(), 8u);
  EXPECT_EQ(a.weapon->Ammo, 3);
}

// A tag of -1 means no stored magazine and keeps the template's 30 rounds. Other values are
// clamped to 0..AmmoMax: 99 becomes 30 and -5 becomes 0, so -1 is the one negative tag with a
// meaning of its own. Tag 0 is a truly empty weapon, not an unset one.
TEST(WeaponRecord, TheRecordsTagIsTheMagazineAndFollowsItEveryFrame) {
  struct Case {
    int tag;
    int ammo;
  } cases[] = {{-1, 30}, {7, 7}, {0, 0}, {99, 30}, {-5, 0}};
  for (const Case& c : cases) {
    Armed a;
    auto record = std::make_shared<game::ItemCollector>();
    record->NumTag = c.tag;
    // Sent by name rather than called, so the test also covers the message reaching the weapon's
    // handler with a shared record as its argument.
    a.Do([&] { a.weapon->gameObject().SendMessage("SetCollectorSlot", record); });
    EXPECT_EQ(a.weapon->Ammo, c.ammo) << "tag " << c.tag;
    EXPECT_EQ(a.weapon->CollectorSlot, record);
    // The magazine changes without a shot. One frame must still copy it into the record, which
    // replaces even the -1 it started with.
    a.weapon->Ammo = 12;
    a.net.Step(1);
    EXPECT_EQ(record->NumTag, 12) << "tag " << c.tag;
  }
}

TEST(WeaponZoom, TheSecondTriggerTogglesTheControllersZoom) {
  Armed a;
  game::FPSController* fps = a.weapon->fpsController.get();
  ASSERT_NE(fps, nullptr);
  EXPECT_FALSE(fps->zooming);
  for (bool expected : {true, false, true}) {
    // Only the press flips the zoom. The release clears OnFire2 and leaves the zoom as it is,
    // which is why three press and release pairs give on, off, on.
    a.Do([&] { a.weapon->Trigger2(true); });
    EXPECT_EQ(fps->zooming, expected);
    EXPECT_TRUE(a.weapon->OnFire2);
    a.Do([&] { a.weapon->Trigger2(false); });
    EXPECT_FALSE(a.weapon->OnFire2);
  }
}

// The aim assist and the player share the primary trigger: each lets go only of its own pull.
TEST(AimAssistTrigger, ReleasesOnlyItsOwnPullAndOnlyWhenItsTargetIsGone) {
  // player and aimed are the frame's two inputs, and held is what OnFire1 must be once both have
  // been applied.
  struct Frame {
    bool player, aimed, held;
  };
  // The frames of a case run in order on one weapon, so a later frame depends on who pulled
  // before. In the fourth case the player lets go in the second frame while the target is still
  // aimed at, and the trigger stays held; only the third frame, with neither input, frees it.
  struct Case {
    const char* what;
    std::vector<Frame> frames;
  } cases[] = {
      {"pulls on a target and lets go when it is gone", {{false, true, true}, {false, false, false}}},
      {"the player's hold outlives the assist", {{true, true, true}, {true, false, true}, {false, false, false}}},
      {"never lets go of a pull it did not make", {{true, false, true}, {true, false, true}}},
      {"the player letting go leaves the assist's pull", {{true, true, true}, {false, true, true}, {false, false, false}}},
      {"nothing aimed, nothing held", {{false, false, false}, {false, false, false}}},
  };
  for (const Case& c : cases) {
    Armed a;
    a.weapon->InfinityAmmo = true;
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const Frame& f = c.frames[i];
      a.Do([&] {
        a.weapon->Trigger(f.player);  // the controller first, then the assist, as in a frame
        a.weapon->AssistTrigger(f.aimed);
      });
      EXPECT_EQ(a.weapon->OnFire1, f.held) << c.what << ", frame " << i;
      a.net.Step(1);
    }
  }
}

TEST(AimAssistTrigger, FiresWhileTheViewRestsOnAShootableTargetAndStopsWhenTheRayMeetsNothing) {
  Armed a;
  a.weapon->InfinityAmmo = true;
  engine::GameObject* target = nullptr;
  a.Do([&] {
    target = a.net[0].CreateObject("Zombie");
    target->SetTag("Atirar");
    // The box is centred at the view's height of 1.6, eight units straight ahead and well inside
    // the assist's range of 100.
    target->transform().SetPosition({0, 1.6f, 8});
    target->AddComponent<engine::BoxCollider>()->size = Vec3(1);
    // The size was changed after the collider was added, so its shape is rebuilt before a ray is
    // cast at it.
    target->GetComponent<engine::BoxCollider>()->Rebuild();
    // Nothing authored: the assist finds the local player's controller and view by itself.
    a.net[0].CreateObject("FieldOfView")->AddComponent<game::Raycast>();
  });
  a.net.Step(60);
  size_t shots = a.Shots();
  EXPECT_GE(shots, 5u);
  EXPECT_TRUE(a.weapon->OnFire1);
  a.Do([&] { a.net[0].Destroy(target); });
  // Two frames leave time for the target to go from the world and for the assist to cast once more
  // and meet nothing.
  a.net.Step(2);
  EXPECT_FALSE(a.weapon->OnFire1) << "a ray that meets nothing lets go";
  shots = a.Shots();
  // Half a second is room for about five more shots, so an unchanged count shows that the firing
  // really stopped.
  a.net.Step(30);
  EXPECT_EQ(a.Shots(), shots);
}

}  // namespace

namespace {

TEST(WeaponCounter, ShowsTheMagazineOverTheReserveUnlessTheAmmunitionIsInfinite) {
  for (bool infinite : {false, true}) {
    Armed a("RifleHeld", 40);
    a.weapon->InfinityAmmo = infinite;
    a.weapon->Ammo = 17;
    // AmmoHave is refreshed once a frame, so a frame has to pass before the counter can show the
    // 40 in reserve.
    a.net.Step(1);
    engine::GuiRecorder drawn(a.net[0]);
    EXPECT_EQ(drawn.HasText("17/40"), !infinite) << drawn.Dump();
    // Matters for the infinite case only: no text with a slash may be drawn, whatever numbers
    // stand around it.
    EXPECT_FALSE(infinite && drawn.HasText("/", true)) << drawn.Dump();
  }
}

// The order of the cases matters. Modes 7 and -1 are unknown and expect what mode 3 left behind;
// placed first, they would be compared with the buttons' state at creation instead.
TEST(ActionButtons, ShowExactlyTheOneTheModeNamesAndAnUnknownModeChangesNothing) {
  struct Case {
    int mode;
    bool axe, grenade, item;
  } cases[] = {{0, false, false, false}, {1, false, true, false}, {2, true, false, false},
               {3, false, false, true},  {7, false, false, true}, {-1, false, false, true}};
  support::Devices devices(1);
  engine::World::Scope scope(devices[0]);
  auto* buttons = devices[0].CreateObject("Controls")->AddComponent<game::ControladorControles>();
  buttons->Axe = devices[0].CreateObject("Axe");
  buttons->Granada = devices[0].CreateObject("Granada");
  buttons->Item = devices[0].CreateObject("Item");
  for (const Case& c : cases) {
    buttons->GRND(c.mode);  // the unknown modes follow mode 3 and leave its buttons as they were
    EXPECT_EQ(buttons->Axe->activeSelf(), c.axe) << c.mode;
    EXPECT_EQ(buttons->Granada->activeSelf(), c.grenade) << c.mode;
    EXPECT_EQ(buttons->Item->activeSelf(), c.item) << c.mode;
  }
}

}  // namespace
