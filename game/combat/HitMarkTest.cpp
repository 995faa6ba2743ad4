// Body parts: the multiplied damage, held within an int whatever the multiplier, and the effects
// of a hit (head-shot effect, impact effect turned to the surface, the shove of a loose part).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "engine/content/Assets.h"
#include "game/combat/HitMark.h"
#include "engine/core/World.h"
#include "tests/support/Devices.h"

namespace {

using engine::Vec3;

TEST(HitMarkDamage, IsThePackageDamageTimesTheMultiplierTruncatedAndHeldWithinAnInt) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // 35 x 0.5 is 17.5 and -35 x 0.5 is -17.5, so expecting 17 and -17 tells truncation towards zero
  // from both rounding and flooring. The rows with 1e30, infinity and NaN reach each guard that
  // runs before the cast.
  struct Case {
    int damage;
    float mult;
    int expected;
  } cases[] = {
      {35, 100, 3500}, {35, 0.5f, 17},     {35, 2.5f, 87},         {-35, 0.5f, -17},      {0, 100, 0},
      {INT_MAX, 2, INT_MAX}, {1000, 1e30f, INT_MAX}, {1000, -1e30f, INT_MIN}, {10, inf, INT_MAX}, {10, nan, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(game::HitMark::MultipliedDamage(c.damage, c.mult), c.expected) << c.damage << " x " << c.mult;
}

// Writes the two smallest templates the effects need. The names inside them are what Count
// searches for once they are cloned.
support::DevicesOptions EffectAssets(const std::filesystem::path& folder) {
  support::WriteFile(folder / "templates/test/Spark.json", R"({"name": "Spark"})");
  support::WriteFile(folder / "templates/test/Skull.json", R"({"name": "Skull"})");
  support::DevicesOptions o;
  o.assetsFolder = folder;
  return o;
}

class HitMarkEffects : public ::testing::Test {
 protected:
  // The templates are written while devices_ is being initialised, so they exist before the body
  // loads them as prefabs. Head gets no DamageManager, which leaves damage and hit marker out of
  // these tests.
  HitMarkEffects() : devices_(1, EffectAssets(assets_.path())), scope_(devices_[0]) {
    engine::GameObject* head = world().CreateObject("Head");
    head->transform().SetPosition({0, 2, 0});
    part = head->AddComponent<game::HitMark>();
    part->HitFX = engine::LoadPrefab("templates/test/Spark");
    part->HeadShot = engine::LoadPrefab("templates/test/Skull");
  }
  engine::World& world() { return devices_[0]; }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) world().Step(0.02f);
  }
  // Objects already being destroyed are left out, so an effect whose life has ended does not count
  // even if the world still lists it.
  int Count(const char* name) {
    int n = 0;
    for (engine::GameObject* o : world().AllObjects()) n += o->name() == name && !o->destroying();
    return n;
  }
  // Declaration order matters here: devices_ is built from the folder's path and scope_ from the
  // first device, and destruction runs the other way round.
  support::TempFolder assets_{"vantor-hitmark-assets"};
  support::Devices devices_;
  engine::World::Scope scope_;
  game::HitMark* part = nullptr;
};

TEST_F(HitMarkEffects, AHitSparksAtThePointFacingTheSurfaceAndOnlyAHundredfoldPartShowsTheHeadShot) {
  struct Case {
    float mult;
    bool freeze;
    Vec3 direction;
    int skulls;
    Vec3 moved;
  } cases[] = {
      {100, true, {0, 0, 10}, 1, {0, 0, 0}},
      {2.5f, true, {0, 0, 10}, 0, {0, 0, 0}},
      {1, false, {0, 0, 10}, 0, {0, 0, 1}},   // shoved one unit along the shot, however strong
      {1, false, {0, 0, 0}, 0, {0, 0, 0}},    // a push without a direction leaves it in place
  };
  for (const Case& c : cases) {
    part->DamageMult = c.mult;
    part->Freeze = c.freeze;
    // The same part serves every row, so the previous row's shove has to be undone first.
    part->transform().SetPosition({0, 2, 0});
    // Effects from earlier rows are still alive because no frame is stepped between them, so each
    // row checks the increase and not the total.
    int skulls = Count("Skull"), sparks = Count("Spark");
    part->OnHit({{0, 2, -0.15f}, c.direction, {0, 0, -1}, 35, "7", ""});
    EXPECT_EQ(Count("Skull") - skulls, c.skulls) << c.mult;
    EXPECT_EQ(Count("Spark") - sparks, 1) << c.mult;
    // Comparing the whole offset vector also catches a shove along the wrong axis.
    Vec3 offset = part->transform().position() - Vec3(0, 2, 0);
    EXPECT_NEAR(glm::length(offset - c.moved), 0, 1e-4f) << c.mult;
  }
  engine::GameObject* spark = nullptr;
  // The last spark found will do, since every row hits the same point with the same normal.
  for (engine::GameObject* o : world().AllObjects())
    if (o->name() == "Spark") spark = o;
  ASSERT_NE(spark, nullptr);
  EXPECT_NEAR(spark->transform().position().z, -0.15f, 1e-4f);
  EXPECT_NEAR(spark->transform().forward().z, -1, 1e-3f) << "the spark faces out of the surface";
  // Three seconds at 0.02 a frame is about 150 frames; the two extra cover the truncation to int
  // and the frame on which the removal happens.
  Step(int(game::HitMark::kHitFXLife / 0.02f) + 2);
  EXPECT_EQ(Count("Spark"), 0) << "impact effects go after three seconds";
}

}  // namespace
