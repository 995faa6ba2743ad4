// The ray and hit routing on one device: penetration and its stoppers, the ignore tag, no hits
// on the shooter's own hierarchy, the cone of an overlap, and the interaction rays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "game/combat/DamageManager.h"
#include "game/combat/DamagePackage.h"
#include "game/combat/FPSRayActive.h"
#include "tests/support/PhysicsTestScene.h"

namespace {

using engine::Vec3;

// Writes down every routed message its object receives.
class HitLog : public engine::Component {
 public:
  // Shared by all HitLogs, so names from different objects land in one list in the order the
  // messages were delivered. The fixture sets it and clears it again.
  static inline std::vector<std::string>* heard = nullptr;
  // Runs parallel to messages: packs[i] belongs to messages[i]. Messages that carry no package add
  // an empty one to keep the two in step.
  std::vector<game::DamagePackage> packs;
  std::vector<std::string> messages;
  void OnHit(game::DamagePackage p) { Note("OnHit", p); }
  void OnHitTest(game::DamagePackage p) { Note("OnHitTest", p); }
  void GetInfo() { Note("GetInfo", {}); }
  // A null argument is written down under a different name, so a pickup that loses its sender
  // fails the comparison of message names.
  void Pickup(engine::Component* by) { Note(by ? "Pickup" : "Pickup(nobody)", {}); }
  void PickupLocal(engine::Component* by) { Note(by ? "PickupLocal" : "PickupLocal(nobody)", {}); }
  static void Describe(engine::ClassBuilder<HitLog>& c) {
    // Handlers are reached by these strings, which must match the names FPSRayActive sends.
    c.Message("OnHit", &HitLog::OnHit);
    c.Message("OnHitTest", &HitLog::OnHitTest);
    c.Message("GetInfo", &HitLog::GetInfo);
    c.Message("Pickup", &HitLog::Pickup);
    c.Message("PickupLocal", &HitLog::PickupLocal);
  }

 private:
  void Note(const std::string& m, const game::DamagePackage& p) {
    messages.push_back(m);
    packs.push_back(p);
    if (heard) heard->push_back(gameObject().name());
  }
};
VANTOR_COMPONENT(HitLog, engine::Component);

class RayRouting : public physics_test::PhysicsScene {
 protected:
  RayRouting() {
    HitLog::heard = &heard;
    engine::GameObject* o = world().CreateObject("Shooter");
    o->SetTag("Player");
    // ActiveRay and ActiveLocalRay pass this component along as the one who picks up; without it
    // the log would read "(nobody)".
    o->AddComponent<game::DamageManager>();
    ray = o->AddComponent<game::FPSRayActive>();
    // The shooter's own body stands first in its line of fire.
    Target("OwnChest", {0, 0, 1.5f})->gameObject().SetParent(o);
  }
  // The pointer is static and outlives the fixture, so it must not keep pointing at this fixture's
  // list.
  ~RayRouting() override { HitLog::heard = nullptr; }

  // A box of edge 1 centred on at, so its front face lies half a unit nearer to the shooter: a
  // target at z 5 is hit at 4.5.
  engine::BoxCollider* Target(const std::string& name, Vec3 at, const std::string& tag = "Untagged") {
    engine::BoxCollider* box = Box(name, at, Vec3(1));
    box->gameObject().SetTag(tag);
    box->gameObject().AddComponent<HitLog>();
    return box;
  }
  HitLog* Log(const std::string& name) { return world().Find(name)->GetComponent<HitLog>(); }

  game::FPSRayActive* ray = nullptr;
  std::vector<std::string> heard;
};

TEST_F(RayRouting, APenetratingRayNotifiesTheNearestUpToHitmaxAndStopsAtSceneGeometry) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> line;  // name and tag, from 3 units out, 3 apart
    int hitmax;
    std::vector<std::string> notified;
  } cases[] = {
      {"hitmax 2 of three", {{"A", ""}, {"B", ""}, {"C", ""}}, 2, {"A", "B"}},
      {"hitmax 1 of three", {{"A", ""}, {"B", ""}, {"C", ""}}, 1, {"A"}},
      {"hitmax 0", {{"A", ""}, {"B", ""}}, 0, {}},
      {"scene geometry absorbs the ray", {{"Wall", "scene"}, {"B", ""}}, 5, {"Wall"}},
      {"so do the level's walls", {{"Wall", "Scene"}, {"B", ""}}, 5, {"Wall"}},
      {"a victim before the wall still counts", {{"A", ""}, {"Wall", "scene"}, {"C", ""}}, 5, {"A", "Wall"}},
      {"players are passed through", {{"P", "Player"}, {"B", ""}}, 1, {"B"}},
  };
  for (const Case& c : cases) {
    std::vector<engine::GameObject*> made;
    // Made far to near, so that the order heard is the sort's work, not the creation order's.
    for (size_t k = c.line.size(); k-- > 0;) {
      // An empty tag in the table stands for an ordinary object, neither ignored nor a stopper.
      const char* tag = *c.line[k].second ? c.line[k].second : "Untagged";
      // Index 0 stands at z 3, index 1 at 6 and index 2 at 9, all well within the ray's length of
      // 50.
      made.push_back(&Target(c.line[k].first, {0, 0, 3 + 3 * float(k)}, tag)->gameObject());
    }
    Step();
    heard.clear();
    bool sent = ray->ShootRay({0, 0, 0}, {{0, 0, 1}}, 10, 50, c.hitmax, "7", "red");
    EXPECT_EQ(heard, c.notified) << c.what;
    EXPECT_EQ(sent, !c.notified.empty()) << c.what;
    // Clears the line for the next row. The step is needed because destruction takes effect only
    // at the end of a frame.
    for (engine::GameObject* o : made) world().Destroy(o);
    Step();
  }
}

TEST_F(RayRouting, EachPelletIsRoutedOnItsOwnAndCarriesTheHitAndTheAttacker) {
  Target("Zombie", {0, 0, 5});
  Step();
  // At the target's front face the second pellet is only 0.0045 off centre, so both strike the
  // same box. A hitmax of 1 still allows two messages, as it is counted per direction.
  ASSERT_TRUE(ray->ShootRay({0, 0, 0}, {{0, 0, 10}, {0.01f, 0, 10}}, 12, 20, 1, "7", "red"));
  HitLog* log = Log("Zombie");
  ASSERT_EQ(log->packs.size(), 2u) << "one target, two pellets";
  const game::DamagePackage& p = log->packs[0];
  EXPECT_NEAR(p.Position.z, 4.5f, 1e-3f);
  EXPECT_EQ(p.Direction, Vec3(0, 0, 10)) << "the pellet's direction, with its force";
  EXPECT_NEAR(p.Normal.z, -1, 1e-3f);
  EXPECT_EQ(p.Damage, 12);
  EXPECT_EQ(p.ID, "7");
  EXPECT_EQ(p.Team, "red");
  EXPECT_TRUE(Log("OwnChest")->packs.empty()) << "the shooter's own body is never hit";

  heard.clear();
  // A reach of 3 ends before the front face at 4.5.
  EXPECT_FALSE(ray->ShootRay({0, 0, 0}, {{0, 0, 1}}, 12, 3, 1, "7", "red")) << "out of reach";
  EXPECT_TRUE(ray->ShootRayTest({0, 0, 0}, {{0, 0, 1}}, 12, 20, 1, "7", "red"));
  EXPECT_EQ(log->messages.back(), "OnHitTest");
}

TEST_F(RayRouting, AnOverlapHitsWithinItsConeAndNeverTheAttackersOwnBody) {
  // dot 0.5: within 60 degrees of forward (+z).
  struct Spot {
    const char* name;
    float degrees;
    bool hit;
  } spots[] = {{"Ahead", 0, true}, {"Thirty", 30, true}, {"FiftyFive", 55, true},
               {"SixtyFive", 65, false}, {"Side", 90, false}, {"Behind", 180, false}};
  for (const Spot& s : spots) {
    float r = glm::radians(s.degrees);
    // Each target stands 2 units out, inside the radius of 3, so the angle alone decides. The
    // cosine is 0.574 at 55 degrees, which passes 0.5, and 0.423 at 65, which does not.
    Target(s.name, {2 * std::sin(r), 0, 2 * std::cos(r)});
  }
  Step();
  EXPECT_TRUE(ray->OverlapTest({0, 0, 0}, {0, 0, 1}, 5, 3, 0.5f, "7", ""));
  EXPECT_TRUE(heard.empty()) << "the test sends nothing";
  EXPECT_TRUE(ray->Overlap({0, 0, 0}, {0, 0, 1}, 5, 3, 0.5f, "7", ""));
  for (const Spot& s : spots) EXPECT_EQ(Log(s.name)->packs.size(), s.hit ? 1u : 0u) << s.name;
  EXPECT_TRUE(Log("OwnChest")->packs.empty());
  // The package's Direction is the attack's forward, the same for each victim.
  EXPECT_EQ(Log("Ahead")->packs[0].Direction, Vec3(0, 0, 1));
  // The box behind spans z -2.5 to -1.5, so a sphere of radius 1 does not touch it although it
  // lies in the cone.
  EXPECT_FALSE(ray->OverlapTest({0, 0, 0}, {0, 0, -1}, 5, 1, 0.5f, "7", "")) << "nothing behind within reach 1";
}

TEST_F(RayRouting, InteractionRaysReachEverythingWithinThreeUnitsOncePerObject) {
  // A lane of its own: the interaction rays do not skip the character's own body.
  Target("NearItem", {5, 0, 1.5f});
  // The front face is at 2.3, within the reach of 3 even though the box extends beyond it.
  engine::BoxCollider* far = Target("FarItem", {5, 0, 2.8f});
  // A second collider on the same object: one message still.
  auto* extra = far->gameObject().AddComponent<engine::BoxCollider>();
  extra->size = Vec3(0.5f);
  // Centred at z 2.6 and half a unit deep, this box spans 2.35 to 2.85, so the same ray crosses
  // both colliders within its reach.
  extra->center = Vec3(0, 0, -0.2f);
  extra->Rebuild();
  // Its front face is at 4.5, beyond the reach of 3.
  Target("OutOfReach", {5, 0, 5});
  Step();
  struct Case {
    const char* message;
    void (game::FPSRayActive::*ray)(Vec3, Vec3);
  } cases[] = {{"GetInfo", &game::FPSRayActive::CheckingRay},
               {"Pickup", &game::FPSRayActive::ActiveRay},
               {"PickupLocal", &game::FPSRayActive::ActiveLocalRay}};
  for (const Case& c : cases) {
    heard.clear();
    (ray->*c.ray)({5, 0, 0}, {0, 0, 1});
    // The exact list checks three things at once: near before far, FarItem once despite two
    // colliders, and OutOfReach absent.
    EXPECT_EQ(heard, (std::vector<std::string>{"NearItem", "FarItem"})) << c.message;
    // For the two pickups an exact match also proves that the sender's component arrived, since a
    // null one is logged with "(nobody)".
    EXPECT_EQ(Log("FarItem")->messages.back(), c.message);
  }
}

}  // namespace
