// Survival needs across a host and its clients: the drain's timings from the owning client only,
// the damage of hunger and thirst, eating through an effect object, the server's checks of a
// client's needs commands, and the effect templates of the catalog's consumables.
#include "game/characters/CharacterLiving.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/content/Assets.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/characters/ApplyFood.h"
#include "game/characters/ConsumableEffects.h"
#include "game/characters/ConsumableLimits.h"
#include "game/characters/FuelApplying.h"
#include "game/core/Vantor.h"
#include "game/hub/VantorManager.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"
#include "tests/support/CombatTestWorld.h"

namespace {

using combat_test::CombatNet;
using combat_test::TestFighter;

const char* const kEater = "templates/test/Eater";

// A fighter with survival needs, and a snack that feeds whoever it is cloned under.
void WriteTemplates(CombatNet& net) {
  const auto& assets = net.net().assets();
  // DestroyOnDead is off so that the body outlives its death and the tests can still read its hit
  // points, death count and needs, and respawn it.
  support::WriteFile(assets / "templates/test/Eater.json", R"({"name": "Eater", "components": [
      {"type": "NetworkIdentity"},
      {"type": "TestFighter", "DestroyOnDead": false},
      {"type": "CharacterLiving"}]})");
  // The snack has no NetworkIdentity, so it exists only on the device that clones it; the other
  // peers learn of the meal through the commands it causes. The food and drink amounts differ so
  // that a mix-up of the two would show.
  support::WriteFile(assets / "templates/test/Snack.json", R"({"name": "Snack", "components": [
      {"type": "ApplyFood", "FoodPlus": 10, "DrinkPlus": 4, "HealthPlus": 0}]})");
  net.Register(kEater);
}

// Null when the device does not know the fighter, or when the fighter has no CharacterLiving.
game::CharacterLiving* Needs(CombatNet& net, int device, uint32_t id) {
  TestFighter* f = net.On(device, id);
  return f ? f->gameObject().GetComponent<game::CharacterLiving>() : nullptr;
}

// Runs fn on device i with that device current.
template <class Fn>
void On(CombatNet& net, int i, Fn&& fn) {
  engine::World::Scope scope(net[i]);
  fn();
}

// The host's clock is the one time base for the tests, whichever device's values they read.
double Now(CombatNet& net) { return net[0].clock().time; }

TEST(SurvivalNeeds, DrainOnTheOwnersClockOnly) {
  CombatNet net(3);  // a host and two clients; the first client plays the character
  WriteTemplates(net);
  const uint32_t id = net.Spawn({0, 0, 0}, "1", "", net.ConnectionOf(1), kEater);
  ASSERT_NE(id, 0u);
  const double start = Now(net);
  // Food drains at 1, 16 and 31 s, drink at 1, 11, 21 and 31 s, so at 31.1 s three and four are
  // gone: 97 and 96. Each check sits 0.1 s before or after a drain; the margin after it gives the
  // owner's command time to reach the server and the new value time to reach the other client.
  struct Case {
    double at;
    int hungry, water;
  } cases[] = {
      {0.9, 100, 100}, {1.1, 99, 99},  // both first run one second after start
      {10.9, 99, 99},  {11.1, 99, 98},  {16.1, 98, 98}, {21.1, 98, 97},
      {31.1, 97, 96},  // 15 s and 10 s apart
  };
  for (const Case& c : cases) {
    net.StepUntil([&] { return Now(net) >= start + c.at; }, 3000);
    // Reading every device also shows that a single peer drains: if all three did, the first drain
    // would leave 97 instead of 99.
    for (int device = 0; device < 3; ++device) {
      game::CharacterLiving* needs = Needs(net, device, id);
      ASSERT_NE(needs, nullptr);
      EXPECT_EQ(needs->Hungry.get(), c.hungry) << "device " << device << " at " << c.at << " s";
      EXPECT_EQ(needs->Water.get(), c.water) << "device " << device << " at " << c.at << " s";
    }
  }
}

TEST(SurvivalNeeds, HungerAndThirstHurtEverySecond) {
  struct Case {
    // Five ticks cost 5 for hunger, 10 for thirst and 15 for both. A value of -5 hurts no more
    // than 0 does, since the damage per tick is fixed. With 2 and 2 the first drain still leaves
    // at least 1 of each, so nothing hurts.
    int hungry, water, hpAfterFiveSeconds;
  } cases[] = {{0, 100, 95}, {100, 0, 90}, {0, 0, 85}, {-5, 50, 95}, {2, 2, 100}};
  for (const Case& c : cases) {
    CombatNet net(1);
    WriteTemplates(net);
    const uint32_t id = net.Spawn({0, 0, 0}, "", "", -1, kEater);
    ASSERT_NE(id, 0u);
    On(net, 0, [&] {
      Needs(net, 0, id)->Hungry = c.hungry;
      Needs(net, 0, id)->Water = c.water;
    });
    const double start = Now(net);
    // The ticks fall at 1, 2, 3, 4 and 5 s; stopping at 5.05 s includes the fifth and stays well
    // clear of the sixth.
    net.StepUntil([&] { return Now(net) >= start + 5.05; }, 1000);
    EXPECT_EQ(net.On(0, id)->HP.get(), c.hpAfterFiveSeconds) << "hunger " << c.hungry << ", thirst " << c.water;
  }
}

TEST(SurvivalNeeds, AStarvingClientLosesHitPointsOnTheServerAndDiesOnceCreditingNobody) {
  CombatNet net(3);
  WriteTemplates(net);
  const uint32_t id = net.Spawn({0, 0, 0}, "1", "", net.ConnectionOf(1), kEater);
  ASSERT_NE(id, 0u);
  On(net, 0, [&] {
    Needs(net, 0, id)->Hungry = 0;
    Needs(net, 0, id)->Water = 0;
  });
  ASSERT_TRUE(net.StepUntil([&] { return net.On(1, id)->HP.get() < 100; }, 200));
  // Death is due after about 34 s, and the limit allows 40 s at 60 steps a second.
  ASSERT_TRUE(net.StepUntil([&] { return !net.On(0, id)->IsAlive; }, 60 * 40)) << net.Logs();
  // 3 a second: 34 ticks, the 34th taking 1 to -1 (the hunger then finds it dead).
  EXPECT_EQ(net.On(0, id)->HP.get(), -1);
  // Two more seconds of ticks pass over the dead body; the counts and hit points below must not
  // move, which shows that stomachUpdate stops at death.
  net.Step(120);
  for (int device = 0; device < 3; ++device) {
    TestFighter* f = net.On(device, id);
    EXPECT_FALSE(f->IsAlive) << "device " << device;
    EXPECT_EQ(f->deaths, 1) << "device " << device;
    EXPECT_EQ(f->LastHitByID.get(), "1") << "its own ID: nobody else is credited";
  }
  EXPECT_EQ(net.On(0, id)->HP.get(), -1);

  // A respawn brings both needs back to their maxima everywhere.
  On(net, 0, [&] { net.On(0, id)->CmdRespawn("", -1); });
  ASSERT_TRUE(net.StepUntil([&] { return net.On(2, id)->IsAlive; }, 300));
  // The respawn comes at about 36 s, clear of the next drains at 41 s (drink) and 46 s (food), so
  // the needs can be compared with exactly 100.
  net.Step(5);
  for (int device = 0; device < 3; ++device) {
    EXPECT_EQ(Needs(net, device, id)->Hungry.get(), 100) << "device " << device;
    EXPECT_EQ(Needs(net, device, id)->Water.get(), 100) << "device " << device;
  }
}

TEST(SurvivalNeeds, AClientEatsThroughAnEffectObjectAndEveryPeerSeesIt) {
  CombatNet net(3);
  WriteTemplates(net);
  const uint32_t id = net.Spawn({0, 0, 0}, "1", "", net.ConnectionOf(1), kEater);
  ASSERT_NE(id, 0u);
  On(net, 0, [&] {
    Needs(net, 0, id)->Hungry = 50;
    Needs(net, 0, id)->Water = 50;
  });
  // Waiting for the client that does not own the character ensures that the starting values have
  // spread before anything is eaten.
  ASSERT_TRUE(net.StepUntil([&] { return Needs(net, 2, id)->Hungry.get() == 50; }, 100));
  engine::Ref<engine::GameObject> snack;
  On(net, 1, [&] {
    engine::GameObject& body = net.On(1, id)->gameObject();
    // The clone is made on the owner's device, under the owner's copy of the body, because eating
    // is a command that the owning client sends.
    snack = engine::Instantiate(engine::LoadPrefab("templates/test/Snack"), {0, 0, 0}, engine::math::Identity(), &body);
  });
  ASSERT_TRUE(snack);
  // All devices must show 50 + 10 and 50 + 4 at the same moment. This has to happen before the
  // first drain, one second after start, which would turn the values into 59 and 53.
  ASSERT_TRUE(net.StepUntil(
      [&] {
        for (int device = 0; device < 3; ++device)
          if (Needs(net, device, id)->Hungry.get() != 60 || Needs(net, device, id)->Water.get() != 54) return false;
        return true;
      },
      100))
      << net.Logs();
  EXPECT_FALSE(snack) << "the effect removes itself";
}

TEST(SurvivalNeeds, EatingPastTheMaximumShowsUntilTheNextFrame) {
  CombatNet net(1);
  WriteTemplates(net);
  const uint32_t id = net.Spawn({0, 0, 0}, "", "", -1, kEater);
  On(net, 0, [&] {
    game::CharacterLiving* needs = Needs(net, 0, id);
    needs->Hungry = 95;
    // On the host the command takes effect within the call, so 95 + 10 can be read as 105 before
    // any OnUpdate has clamped it.
    needs->Eating(10);
    EXPECT_EQ(needs->Hungry.get(), 105);
    // Server code is not bounded, and a sum never wraps.
    needs->Drinking(std::numeric_limits<int>::max());
    EXPECT_EQ(needs->Water.get(), std::numeric_limits<int>::max());
  });
  net.Step(1);
  EXPECT_EQ(Needs(net, 0, id)->Hungry.get(), 100);
  EXPECT_EQ(Needs(net, 0, id)->Water.get(), 100);
}

TEST(SurvivalNeeds, TheServerRefusesAClientsOutOfRangeOrDeadNeedsCommands) {
  // Without a catalog the bounds are an ApplyFood's defaults: 10 of each; the drain's -1.
  struct Case {
    // The amounts probe both edges: 10 and -1 pass, 11 and -2 are each one step outside. Nothing
    // drains health by command, so a negative heal is refused outright. In the rows marked dead
    // the amounts would be acceptable from a living character, so only its death can be the reason
    // for the refusal.
    const char* what;
    int amount;
    bool dead;
    int hungry, water, hp;  // as the server holds them afterwards (from 50, 50, 50)
  } cases[] = {
      {"eat", 10, false, 60, 50, 50},
      {"eat", -1, false, 49, 50, 50},
      {"eat", 11, false, 50, 50, 50},
      {"eat", 100000, false, 50, 50, 50},
      {"eat", -2, false, 50, 50, 50},
      {"eat", std::numeric_limits<int>::min(), false, 50, 50, 50},
      {"drink", 10, false, 50, 60, 50},
      {"drink", 1000000000, false, 50, 50, 50},
      {"heal", 10, false, 50, 50, 60},
      {"heal", 10000, false, 50, 50, 50},
      {"heal", -30, false, 50, 50, 50},
      {"eat", 5, true, 50, 50, 0},
      {"heal", 10, true, 50, 50, 0},
  };
  for (const Case& c : cases) {
    CombatNet net(2);
    WriteTemplates(net);
    const uint32_t id = net.Spawn({0, 0, 0}, "1", "", net.ConnectionOf(1), kEater);
    ASSERT_NE(id, 0u);
    On(net, 0, [&] {
      // With a maximum of 100, a heal of 10 has room to show as 60, and a heal of 10000 that
      // slipped through could not be mistaken for the unchanged 50.
      net.On(0, id)->HPmax = 100;
      net.On(0, id)->SetHP(c.dead ? 0 : 50);
      Needs(net, 0, id)->Hungry = 50;
      Needs(net, 0, id)->Water = 50;
    });
    // The steps let the server's values settle on the client before it sends. Both waits together
    // take a third of a second at 60 steps a second, too short for a drain to disturb the 50s.
    net.Step(10);
    On(net, 1, [&] {
      // The call must come from the client's device: the same call on the host has no remote
      // sender, and Accepts would let any amount through.
      game::CharacterLiving* needs = Needs(net, 1, id);
      if (std::string(c.what) == "eat") needs->Eating(c.amount);
      if (std::string(c.what) == "drink") needs->Drinking(c.amount);
      if (std::string(c.what) == "heal") needs->Healing(c.amount);
    });
    net.Step(10);
    const std::string label = std::string(c.what) + " " + std::to_string(c.amount) + (c.dead ? " dead" : "");
    EXPECT_EQ(Needs(net, 0, id)->Hungry.get(), c.hungry) << label;
    EXPECT_EQ(Needs(net, 0, id)->Water.get(), c.water) << label;
    EXPECT_EQ(net.On(0, id)->HP.get(), c.hp) << label;
  }
}

TEST(SurvivalNeeds, AnEffectOnACharacterWithoutNeedsStillRemovesItself) {
  CombatNet net(1);
  WriteTemplates(net);
  // This fighter has no CharacterLiving, so the snack finds no needs to feed.
  const uint32_t id = net.Spawn({0, 0, 0}, "", "", -1, "templates/test/Fighter");
  engine::Ref<engine::GameObject> snack, fuel;
  On(net, 0, [&] {
    engine::GameObject& body = net.On(0, id)->gameObject();
    snack = engine::Instantiate(engine::LoadPrefab("templates/test/Snack"), {0, 0, 0}, engine::math::Identity(), &body);
    fuel = net[0].CreateObject("Fuel");
    fuel->AddComponent<game::FuelApplying>();  // no car anywhere: the fuel is lost
  });
  net.Step(2);
  EXPECT_FALSE(snack);
  EXPECT_FALSE(fuel);
  EXPECT_EQ(net.On(0, id)->HP.get(), 100);
}

// The game's own catalog: which items have effects, and what a client may ask at once.
class CatalogConsumables : public ::testing::Test {
 protected:
  // The scope is entered before the body runs, so the catalog and the manager are both created in
  // this device's world. The catalog is looked up last, once both exist.
  CatalogConsumables() : scope_(devices_[0]) {
    engine::Instantiate(engine::LoadPrefab("templates/items/ItemManager"));
    devices_[0].CreateObject("VantorManager")->AddComponent<game::VantorManager>();
    catalog = game::Vantor::itemManager();
  }
  // Members are built in the order of their declaration, so the devices must stay above the scope
  // that refers to one of them; the scope is then also left before the devices go.
  support::Devices devices_{1};
  engine::World::Scope scope_;

 public:
  game::ItemManager* catalog = nullptr;
};

TEST_F(CatalogConsumables, FoodDrinkMedicineAndFuelHaveEffects) {
  ASSERT_NE(catalog, nullptr);
  struct Case {
    const char* item;
    const char* effect;  // "" for none
  } cases[] = {{"Canned Food", "templates/effects/CannedFood"}, {"Water Bottle", "templates/effects/WaterBottle"},
               {"Medical Kit", "templates/effects/MedicalKit"}, {"Fuel Can", "templates/effects/FuelCan"},
               {"Axe", ""}, {"Wood", ""}};
  for (const Case& c : cases) {
    // Names are compared over the whole catalog without stopping at a match, so the last of two
    // equal names would be used. Empty slots are skipped, and an unknown name leaves null, which
    // ends the test.
    game::ItemData* item = nullptr;
    for (int i = 0; i < catalog->Count(); ++i)
      if (catalog->GetItem(i) && catalog->GetItem(i)->ItemName == c.item) item = catalog->GetItem(i);
    ASSERT_NE(item, nullptr) << c.item;
    EXPECT_EQ(game::ConsumableEffects::EffectOf(*item).name(), c.effect) << c.item;
  }
}

TEST_F(CatalogConsumables, BoundAClientsCommandsByTheStrongestEffect) {
  const game::ConsumableBounds& bounds = game::ConsumableLimits::Of(devices_[0]);
  // The lower bound is -1 for food and drink because the owner's own drain is a command of that
  // amount; a bound of 0 would have the server refuse it.
  EXPECT_EQ(bounds.food.least, -1);
  // The upper bounds follow the amounts in the effect templates, so a stronger food, drink or
  // medicine there changes the numbers expected here.
  EXPECT_EQ(bounds.food.most, 30);
  EXPECT_EQ(bounds.drink.least, -1);
  EXPECT_EQ(bounds.drink.most, 35);
  // Health has no drain, hence 0 rather than -1.
  EXPECT_EQ(bounds.health.least, 0);
  EXPECT_EQ(bounds.health.most, 50);
}

}  // namespace
