// The game's own weapons and characters as authored: each held weapon's kind and its ammunition
// in the catalog, arms that hold it, hit boxes on every character, and the animations whose
// events release a blow and complete a reload.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/combat/FPSRayActive.h"
#include "game/combat/HitMark.h"
#include "game/hub/HubSystem.h"
#include "game/items/ItemManager.h"
#include "game/weapons/FPSWeaponEquipment.h"
#include "tests/support/Devices.h"

namespace {

// Gives each test a world of its own with the game's real item manager in it, registered with the
// hub as the catalog. If the template fails to load, catalog stays null and Held() returns null,
// which the tests assert against before they read a weapon.
class GameWeapons : public ::testing::Test {
 protected:
  GameWeapons() : world_(support::QuietWorldOptions(data_)), scope_(world_) {
    engine::GameObject* managers = engine::Instantiate(engine::LoadPrefab("templates/items/ItemManager"));
    catalog = managers ? managers->GetComponent<game::ItemManager>() : nullptr;
    game::HubSystem::Of(world_).itemManager = catalog;
  }
  // A copy of an item's held template, in the world (it runs) or under an inactive holder.
  game::FPSWeaponEquipment* Held(const std::string& item, bool running) {
    game::ItemData* data = catalog ? catalog->GetItem(catalog->GetIndexByName(item)) : nullptr;
    // Null stands for a missing catalog, an unknown name or an item without a first-person
    // template alike.
    if (!data || !data->ItemFPS) return nullptr;
    engine::GameObject* parent = nullptr;
    // Under an inactive parent the copy does not start or update, so its fields can be read
    // exactly as authored.
    if (!running) {
      parent = world_.CreateObject("Shelf");
      parent->SetActive(false);
    }
    engine::GameObject* copy = engine::Instantiate(data->ItemFPS, engine::Vec3(0), engine::math::Identity(), parent);
    return copy ? copy->GetComponent<game::FPSWeaponEquipment>() : nullptr;
  }
  void Step(float seconds) {
    // Whole frames of 1/60 s are run until the time is reached, so a length that is not a multiple
    // of a frame is rounded up.
    for (float t = 0; t < seconds; t += 1.f / 60) world_.Step(1.f / 60);
  }

  // The order of these members matters: the world is built from the folder and the scope from the
  // world. Destruction runs in reverse, so the scope ends before its world and the world before
  // its folder.
  support::TempFolder data_{"vantor-weapon-content"};
  engine::World world_;
  engine::World::Scope scope_;
  game::ItemManager* catalog = nullptr;
};

TEST_F(GameWeapons, EachHeldWeaponIsOfItsKindAndLoadsACatalogAmmunition) {
  struct Case {
    const char* item;
    bool automatic, melee, zooms;
    int pellets;
    const char* ammunition;  // "" for none
  } cases[] = {
      {"Axe", true, true, false, 1, ""},
      {"Pistol", false, false, false, 1, "Pistol Ammo"},
      {"Rifle", true, false, true, 1, "Rifle Ammo"},
      {"Shotgun", false, false, false, 8, "Shotgun Shells"},
  };
  ASSERT_NE(catalog, nullptr);
  for (const Case& c : cases) {
    game::FPSWeaponEquipment* w = Held(c.item, false);
    ASSERT_NE(w, nullptr) << c.item;
    EXPECT_EQ(w->HoldFire, c.automatic) << c.item;
    // A melee weapon needs all three signs at once: the axe flag, the short-range flag for the aim
    // assist and a reach of at most 2.5. The other weapons must lack at least one of them.
    EXPECT_EQ(w->axe && w->CurtaDistancia && w->Distance <= game::FPSWeaponEquipment::kShortRange, c.melee) << c.item;
    EXPECT_EQ(w->HideWhenZoom && w->FOVZoom < 40, c.zooms) << c.item;
    EXPECT_EQ(w->BulletNum, c.pellets) << c.item;
    EXPECT_GE(w->FireRate, 0.09f) << c.item;
    EXPECT_GT(w->Damage, 0) << c.item;
    EXPECT_NE(w->KickPower, engine::Vec2(0)) << c.item << " kicks the view";
    EXPECT_TRUE(w->InfinityAmmo == !*c.ammunition) << c.item;
    if (*c.ammunition) {
      // ItemUsed names a template, and the catalog must map it back to an index. A negative index
      // means the weapon asks for ammunition that the catalog does not list.
      int index = catalog->GetIndexByTemplate(w->ItemUsed.name());
      ASSERT_GE(index, 0) << c.item << ": " << w->ItemUsed.name();
      EXPECT_EQ(catalog->GetItem(index)->ItemName, c.ammunition);
      // A clip larger than the magazine could not be loaded in one step.
      EXPECT_LE(w->ClipSize, w->AmmoMax) << c.item;
      EXPECT_EQ(w->Ammo, w->AmmoMax) << c.item << " comes loaded";
    }
    for (const char* hand : {"Pivot/Arms/HandL", "Pivot/Arms/HandR", "Pivot/Arms/ArmL", "Pivot/Arms/ArmR"}) {
      engine::GameObject* part = w->gameObject().Find(hand);
      EXPECT_TRUE(part && part->GetComponent<engine::MeshRenderer>()) << c.item << " is held by " << hand;
    }
  }
}

TEST_F(GameWeapons, EveryCharacterRoutesItsShotsAndHasAHeadAboveItsTorsoAboveItsLimbs) {
  for (const char* name : {"templates/PlayerA", "templates/PlayerB"}) {
    engine::GameObject* shelf = world_.CreateObject("Shelf");
    shelf->SetActive(false);
    engine::GameObject* c = engine::Instantiate(engine::LoadPrefab(name), engine::Vec3(0), engine::math::Identity(), shelf);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_NE(c->GetComponent<game::FPSRayActive>(), nullptr) << name;
    std::map<std::string, float> mult;
    // The characters hang under an inactive shelf, so the search has to include inactive objects.
    // The map is keyed by object name, so two boxes of one name would count once and miss the
    // expected six: head, torso and four limbs.
    for (game::HitMark* m : c->GetComponentsInChildren<game::HitMark>(true)) mult[m->gameObject().name()] = m->DamageMult;
    ASSERT_EQ(mult.size(), 6u) << name << ": a hit box over every body part";
    for (const char* limb : {"ArmLHit", "ArmRHit", "LegLHit", "LegRHit"}) {
      EXPECT_GT(mult["HeadHit"], mult["TorsoHit"]) << name;
      EXPECT_GT(mult["TorsoHit"], mult[limb]) << name << " " << limb;
      // Looking up a missing name in the map yields 0, so a misnamed limb fails here too.
      EXPECT_GT(mult[limb], 0.f) << name << " " << limb;
    }
  }
}

TEST_F(GameWeapons, TheReloadAnimationCompletesEachStepAndTheAxeSwingLandsTheBlow) {
  game::FPSWeaponEquipment* shotgun = Held("Shotgun", true);
  ASSERT_NE(shotgun, nullptr);
  Step(0.1f);
  shotgun->Ammo = 3;  // with no holder to ask, each step loads a shell for free
  shotgun->Reload();
  ASSERT_TRUE(shotgun->reloading);
  // Checked after one cycle and before the second ends: the magazine reads 4, not 5. That proves
  // the animation's event drives the loading, since the test itself does not call
  // ReloadComplete().
  Step(0.8f);
  EXPECT_EQ(shotgun->Ammo, 4) << "the end of the reload animation loaded a shell";
  Step(3.f);
  EXPECT_EQ(shotgun->Ammo, 6) << "one cycle a shell until full";
  EXPECT_FALSE(shotgun->reloading);

  game::FPSWeaponEquipment* axe = Held("Axe", true);
  ASSERT_NE(axe, nullptr);
  Step(1.f);
  // Shoot() only starts the swing; the blow is released later by the animation's event. panicfire
  // rises with a release, which makes it the visible sign of one here.
  axe->Shoot();
  EXPECT_LT(axe->panicfire, 1.f) << "the blow waits for the swing";
  Step(0.2f);
  EXPECT_LT(axe->panicfire, 1.f);
  bool landed = false;
  // Looked at after each single frame because the value decays at once and a check at the end
  // could miss the peak. Together with the 0.2 s before, the blow has to land between about 0.2
  // and 0.53 s into the swing.
  for (int frame = 0; frame < 20 && !landed; ++frame) {
    Step(1.f / 60);
    landed = axe->panicfire > 1;  // a released blow sets it past 1, from where it decays
  }
  EXPECT_TRUE(landed) << "the swing's event released the blow";
}

}  // namespace
