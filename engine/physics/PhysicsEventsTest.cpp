// Trigger volumes and contacts: who is told, when, and with what.
#include <gtest/gtest.h>

#include "engine/physics/CharacterController.h"
#include "tests/support/PhysicsTestScene.h"

namespace {

using engine::Vec3;
using physics_test::PhysicsScene;
using physics_test::Recorder;

class PhysicsTriggers : public PhysicsScene {
 protected:
  // A player standing at `at`: its capsule, and what it hears.
  Recorder* Player(Vec3 at) {
    engine::GameObject* player = world().CreateObject("player");
    player->transform().SetPosition(at);
    player->AddComponent<engine::CharacterController>();
    return player->AddComponent<Recorder>();
  }
};

TEST_F(PhysicsTriggers, BodyPassingThroughGetsEnterStayExitOnBothSides) {
  // The zone reaches from -1 to 1 on each axis, so a ball of radius 0.5 begins to touch it when
  // its centre is at x = -1.5.
  auto* zone = Box("zone", {0, 0, 0}, Vec3(2), 0, true);
  auto* zoneLog = zone->gameObject().AddComponent<Recorder>();
  auto* ball = Ball("ball", {-3, 0, 0}, 0.5f);
  auto* ballLog = ball->gameObject().AddComponent<Recorder>();
  ball->SetVelocity({5, 0, 0});
  Step(100);  // 10 m: in at x = -1.5, out at x = 1.5
  // Sequence() folds repeated kinds into one, which is why about 29 stays appear here as a single
  // word. The counts below cover the numbers.
  EXPECT_EQ(zoneLog->Sequence(), "enter stay exit");
  EXPECT_EQ(ballLog->Sequence(), "enter stay exit");
  EXPECT_EQ(zoneLog->Count("enter"), 1);
  EXPECT_EQ(zoneLog->Count("exit"), 1);
  // 3 m at 5 m/s is 30 steps inside: one enter, then a stay each step.
  EXPECT_NEAR(zoneLog->Count("stay"), 29, 2);
  // The exact number of stays may vary by a step or two at the edges, but both sides are told in
  // the same steps, so their counts must be equal.
  EXPECT_EQ(zoneLog->Count("stay"), ballLog->Count("stay"));
  EXPECT_EQ(zoneLog->events.front().other, "ball");
  EXPECT_EQ(ballLog->events.front().other, "zone");
  // From -3 the ball travels 10 m in 100 steps, so it ends at 7 unless the zone held it back or
  // slowed it.
  EXPECT_NEAR(ball->transform().position().x, 7, 0.05f) << "a trigger does not block";
  EXPECT_EQ(zoneLog->Count("collision"), 0);
}

// A ball resting inside a zone is taken out in four ways. The zone must hear one exit in each
// case, while the ball hears it only when its collider is still taking part.
TEST_F(PhysicsTriggers, SideThatStopsTakingPartLeavesAtOnce) {
  enum class Leave { DisableCollider, DeactivateObject, DestroyObject, DisableBody };
  struct Case {
    const char* name;
    Leave how;
    bool leaverHearsExit;
  };
  const Case cases[] = {
      {"collider disabled", Leave::DisableCollider, false},
      {"object deactivated", Leave::DeactivateObject, false},
      {"object destroyed", Leave::DestroyObject, false},
      // Without its body the ball is scenery, which triggers do not meet: an ordinary parting.
      {"body disabled", Leave::DisableBody, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* zone = Box("zone", {0, 0, 0}, Vec3(2), 0, true);
    auto* zoneLog = zone->gameObject().AddComponent<Recorder>();
    auto* ball = Ball("ball", {0, 0, 0}, 0.5f);
    auto* ballLog = ball->gameObject().AddComponent<Recorder>();
    // The first step brings the enter and the following ones the stays, so both sides are settled
    // before the ball leaves.
    Step(3);
    ASSERT_EQ(zoneLog->Sequence(), "enter stay");
    // Noted before the ball leaves, so that a late event of whatever kind shows up as a larger
    // count.
    size_t ballEvents = ballLog->events.size();
    // The reference must not be used after the DestroyObject case has run, which is why the
    // clean-up below leaves that case out.
    engine::GameObject& o = ball->gameObject();
    switch (c.how) {
      case Leave::DisableCollider: o.GetComponent<engine::SphereCollider>()->SetEnabled(false); break;
      case Leave::DeactivateObject: o.SetActive(false); break;
      case Leave::DestroyObject: world().Destroy(&o); break;
      case Leave::DisableBody: ball->SetEnabled(false); break;
    }
    Step(3);
    // Three more steps have passed, so this also shows that the exit is not repeated.
    EXPECT_EQ(zoneLog->Count("exit"), 1);
    EXPECT_EQ(zoneLog->events.back().kind, "exit");
    // The ball's Recorder goes away together with its object, so after a destruction the zone's
    // log alone is consulted.
    if (c.leaverHearsExit) {
      EXPECT_EQ(ballLog->Sequence(), "enter stay exit");
    } else if (c.how != Leave::DestroyObject) {
      EXPECT_EQ(ballLog->events.size(), ballEvents) << "the leaver hears nothing more";
    }
    world().Destroy(&zone->gameObject());
    if (c.how != Leave::DestroyObject) world().Destroy(&o);
    Step();
  }
}

TEST_F(PhysicsTriggers, SceneryDoesNotMeetScenery) {
  auto* zone = Box("zone", {0, 0, 0}, Vec3(2), 0, true);
  auto* zoneLog = zone->gameObject().AddComponent<Recorder>();
  // Both boxes overlap the zone, but nothing here has a Rigidbody, so neither the solid one nor
  // the second trigger may cause an event.
  Box("wall", {0, 0, 0}, Vec3(1));
  Box("other zone", {0.5f, 0, 0}, Vec3(1), 0, true);
  Step(5);
  EXPECT_TRUE(zoneLog->events.empty());
}

TEST_F(PhysicsTriggers, ControllerStandingInsideGetsStayEveryStep) {
  auto* ladder = Box("ladder", {0, 1, 0}, Vec3(2, 4, 2), 0, true);
  auto* ladderLog = ladder->gameObject().AddComponent<Recorder>();
  engine::GameObject* player = world().CreateObject("player");
  player->transform().SetPosition({0, 1, 0});
  player->AddComponent<engine::CharacterController>();
  auto* playerLog = player->AddComponent<Recorder>();
  Step(10);
  // Of the ten steps the first gives the enter and the other nine give a stay each.
  EXPECT_EQ(playerLog->Count("enter"), 1);
  EXPECT_EQ(playerLog->Count("stay"), 9);
  EXPECT_EQ(ladderLog->Count("stay"), 9);
  EXPECT_EQ(playerLog->events.back().other, "ladder");
  // The move takes the capsule from x = 0 to far beyond the ladder's side at x = 1. The exit is
  // not sent by Move itself but is looked for after the next physics step.
  player->GetComponent<engine::CharacterController>()->Move({10, 0, 0});
  Step();
  EXPECT_EQ(playerLog->events.back().kind, "exit");
}

// A level strewn with resting triggers (dropped items: a solid box and a trigger sphere each)
// pays only for the ones something moving comes near; the one a walker reaches still meets it.
TEST_F(PhysicsTriggers, RestingTriggersAreTestedOnlyWhileSomethingMovingIsNear) {
  std::vector<Recorder*> itemLogs;
  for (int i = 0; i < 300; ++i) {
    auto* item = Box("item", {float(i % 20) * 3, 0, float(i / 20) * 3 + 20}, {0.1f, 0.7f, 0.3f});
    auto* reach = item->gameObject().AddComponent<engine::SphereCollider>();
    reach->isTrigger = true;
    reach->radius = 0.85f;
    reach->Rebuild();
    itemLogs.push_back(item->gameObject().AddComponent<Recorder>());
  }
  engine::GameObject* walker = world().CreateObject("walker");
  walker->transform().SetPosition({0, 0, 0});
  auto* controller = walker->AddComponent<engine::CharacterController>();
  auto* walkerLog = walker->AddComponent<Recorder>();
  Step(5);
  EXPECT_EQ(physics().triggerTests(), 0) << "nothing moves near any item";
  EXPECT_TRUE(walkerLog->events.empty());

  controller->Move({0, 0, 20});  // into the first item's sphere
  Step(3);
  EXPECT_LE(physics().triggerTests(), 4) << "only the items around the walker";
  EXPECT_GE(physics().triggerTests(), 1);
  EXPECT_EQ(walkerLog->Sequence(), "enter stay");
  EXPECT_EQ(walkerLog->Count("stay"), 2);
  EXPECT_EQ(itemLogs[0]->Count("stay"), 2);
  for (size_t i = 1; i < itemLogs.size(); ++i) ASSERT_TRUE(itemLogs[i]->events.empty()) << i;

  controller->Move({0, 0, -20});
  Step();
  EXPECT_EQ(itemLogs[0]->events.back().kind, "exit");
  EXPECT_EQ(walkerLog->events.back().kind, "exit");
  Step();
  EXPECT_EQ(physics().triggerTests(), 0);
}

// A moving trigger (a hand: a trigger on a kinematic body) is tested every step, and finds the
// resting trigger it reaches.
TEST_F(PhysicsTriggers, AMovingTriggerReachesARestingOne) {
  auto* item = Box("item", {5, 0, 0}, Vec3(1), 0, true);
  auto* itemLog = item->gameObject().AddComponent<Recorder>();
  engine::GameObject* hand = world().CreateObject("hand");
  auto* reach = hand->AddComponent<engine::SphereCollider>();
  reach->isTrigger = true;
  reach->radius = 0.45f;
  reach->Rebuild();
  auto* body = hand->AddComponent<engine::Rigidbody>();
  body->useGravity = false;
  body->SetIsKinematic(true);
  body->Rebuild();
  Step(2);
  EXPECT_EQ(physics().triggerTests(), 1) << "the hand alone";
  EXPECT_TRUE(itemLog->events.empty());
  hand->transform().SetPosition({5, 0, 0});
  Step(2);
  EXPECT_EQ(physics().triggerTests(), 2);
  EXPECT_EQ(itemLog->Sequence(), "enter stay");
  EXPECT_EQ(itemLog->events.front().other, "hand");
}

// Pairs where nothing moves: a controller standing in a zone keeps its stays, and a resting zone
// beside standing scenery hears nothing, however long they stand.
TEST_F(PhysicsTriggers, PairsWhereNothingMovesKeepTheirStaysAndSilence) {
  auto* zone = Box("zone", {0, 1, 0}, Vec3(4), 0, true);
  auto* zoneLog = zone->gameObject().AddComponent<Recorder>();
  auto* wall = Box("wall", {0, 1, 0}, Vec3(1, 3, 1));
  auto* wallLog = wall->gameObject().AddComponent<Recorder>();
  auto* playerLog = Player({1.2f, 1, 0});
  Step(40);
  EXPECT_EQ(playerLog->Sequence(), "enter stay");
  EXPECT_EQ(playerLog->Count("stay"), 39);
  EXPECT_EQ(zoneLog->Count("stay"), 39);
  EXPECT_TRUE(wallLog->events.empty());
  for (const auto& e : zoneLog->events) EXPECT_EQ(e.other, "player");
}

// A resting zone that game code moves (a wake-up zone placed by a script) meets what it is put on,
// and parts from it when moved away; scaled up, it reaches further.
TEST_F(PhysicsTriggers, TeleportedOrScaledZoneEntersAndLeaves) {
  auto* zone = Box("zone", {30, 1, 0}, Vec3(2), 0, true);
  auto* zoneLog = zone->gameObject().AddComponent<Recorder>();
  auto* playerLog = Player({0, 1, 0});
  Step(3);
  EXPECT_TRUE(playerLog->events.empty());
  zone->transform().SetPosition({0, 1, 0});
  Step(3);
  EXPECT_EQ(playerLog->Sequence(), "enter stay");
  EXPECT_EQ(zoneLog->Sequence(), "enter stay");
  zone->transform().SetPosition({4, 1, 0});
  Step();
  EXPECT_EQ(playerLog->events.back().kind, "exit");
  EXPECT_EQ(zoneLog->events.back().kind, "exit");
  EXPECT_EQ(playerLog->Count("exit"), 1);
  Step(2);
  EXPECT_EQ(playerLog->Count("exit"), 1) << "apart, nothing more";
  EXPECT_EQ(playerLog->events.back().kind, "exit");
  zone->transform().SetLocalScale(Vec3(4, 1, 1));  // 8 m wide about x = 4: it reaches the player
  Step(2);
  EXPECT_EQ(playerLog->Sequence(), "enter stay exit enter stay");
}

// A zone switched off while the player stands in it parts at once, and meets them again when it
// comes back.
TEST_F(PhysicsTriggers, ZoneDisabledAndEnabledAgainMeetsAgain) {
  auto* zone = Box("zone", {0, 1, 0}, Vec3(2), 0, true);
  auto* zoneLog = zone->gameObject().AddComponent<Recorder>();
  auto* playerLog = Player({0, 1, 0});
  Step(3);
  zone->SetEnabled(false);
  EXPECT_EQ(playerLog->Sequence(), "enter stay exit") << "at once";
  Step(3);
  EXPECT_EQ(playerLog->Sequence(), "enter stay exit");
  zone->SetEnabled(true);
  Step(2);
  EXPECT_EQ(playerLog->Sequence(), "enter stay exit enter stay");
  EXPECT_EQ(zoneLog->Count("enter"), 2);
}

class PhysicsContacts : public PhysicsScene {};

TEST_F(PhysicsContacts, LandingReportsEnterOnceWithTheImpactSpeed) {
  auto* ground = Box("ground", {0, -0.5f, 0}, Vec3(20, 1, 20));
  auto* groundLog = ground->gameObject().AddComponent<Recorder>();
  auto* ball = Ball("ball", {0, 5.5f, 0}, 0.5f, true);  // falls 5 m
  auto* ballLog = ball->gameObject().AddComponent<Recorder>();
  // The step is 0.02 s, so this is 3 s. The fall takes about 1 s, which leaves nearly 2 s of
  // resting contact in which a repeated report would show.
  Step(150);
  ASSERT_EQ(groundLog->Count("collision"), 1) << "resting contact is not a new contact";
  ASSERT_EQ(ballLog->Count("collision"), 1);
  // Falling 5 m gives sqrt(2 * 9.81 * 5), about 9.9 m/s. Gravity adds about 0.2 m/s in a step, so
  // the tolerance of 0.4 below is worth about two steps.
  const float impact = std::sqrt(2 * 9.81f * 5);
  Vec3 seenByGround = groundLog->events[0].relativeVelocity;
  Vec3 seenByBall = ballLog->events[0].relativeVelocity;
  EXPECT_EQ(groundLog->events[0].other, "ball");
  EXPECT_EQ(ballLog->events[0].other, "ground");
  EXPECT_NEAR(seenByGround.y, -impact, 0.4f) << "the ball comes down toward the ground";
  EXPECT_NEAR(seenByBall.y, impact, 0.4f);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f) << "it comes to rest on the ground";
}

TEST_F(PhysicsContacts, TwoBodiesMeetingReportTheirClosingSpeed) {
  auto* left = Ball("left", {-3, 0, 0});
  auto* right = Ball("right", {3, 0, 0});
  auto* leftLog = left->gameObject().AddComponent<Recorder>();
  auto* rightLog = right->gameObject().AddComponent<Recorder>();
  left->SetVelocity({4, 0, 0});
  right->SetVelocity({-2, 0, 0});
  // The centres start 6 m apart and close at 6 m/s, so they meet within the first of these 2
  // seconds.
  Step(100);
  ASSERT_EQ(leftLog->Count("collision"), 1);
  ASSERT_EQ(rightLog->Count("collision"), 1);
  // The velocity is the other side's minus the receiver's: -2 - 4 = -6 for the left ball and 4 -
  // (-2) = 6 for the right one.
  EXPECT_NEAR(leftLog->events[0].relativeVelocity.x, -6, 0.01f);
  EXPECT_NEAR(rightLog->events[0].relativeVelocity.x, 6, 0.01f);
}

}  // namespace
