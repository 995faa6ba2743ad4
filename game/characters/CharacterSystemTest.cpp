// Characters across a host and two clients: poses pushed by their driver and smoothed by half
// steps elsewhere, never echoed to the owner; attack animations; damage and interaction
// commands checked against the sender; walking to a point.
#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <limits>

#include "engine/core/World.h"
#include "engine/net/NetworkBehaviour.h"
#include "game/control/CharacterMotor.h"
#include "tests/support/CombatTestWorld.h"

namespace {

using combat_test::CombatNet;
using combat_test::OnDevice;
using combat_test::TestFighter;
using engine::Quat;
using engine::Vec3;


// A character owned by client device 1, with ID and team as a player's.
uint32_t ClientCharacter(CombatNet& net, Vec3 at = {0, 0, 0}) {
  // The connection number serves as both the character's ID and its owner, so the ID a
  // server-checked shot must carry is std::to_string(net.ConnectionOf(1)). A result of 0 means the
  // spawn failed, which callers test before going on.
  int client = net.ConnectionOf(1);
  return net.Spawn(at, std::to_string(client), "red", client);
}

// What the header declares is what the wire does: the pose relay alone is coalesced and
// unreliable; every other call of the character arrives, in order.
TEST(CharacterCalls, TravelAsTheirDeclarationsSay) {
  // Methods are looked up in the registry by the hash of "CharacterSystem." plus the name, so a
  // renamed or unregistered call fails at the null check. The coalesce flag is what tells the pose
  // relay from the rest: a coalesced attack or item call could be replaced by a newer one before
  // it was sent.
  struct Case {
    const char* name;
    bool latest;
  };
  const Case cases[] = {{"RpcUpdateTransform", true}, {"CmdUpdateTransform", false}, {"RpcAttackAnimation", false},
                        {"RpcdoDamage", false}, {"TargetReciveItem", false}, {"RpcGotMessage", false}};
  for (const Case& c : cases) {
    const engine::net::NetMethod* method =
        engine::net::NetMethods::Instance().Find(engine::net::detail::HashName(std::string("CharacterSystem.") + c.name));
    ASSERT_NE(method, nullptr) << c.name;
    EXPECT_EQ(method->coalesce, c.latest) << c.name;
  }
}

TEST(CharacterPose, RemoteCopiesHalveTheirDistanceToTheOwnersPoseEachFrameAndTheOwnerHearsNoEcho) {
  CombatNet net;
  uint32_t id = ClientCharacter(net);
  ASSERT_NE(id, 0u) << net.Logs();
  net.Step(10);
  // Only the owner's copy is moved, so whatever the other devices show has come over the network.
  // The jump of 8 units is more than kPoseJumpSlack (5), so by the header's rule the server takes
  // it only if at least (8 - 5) / 100 = 0.03 s have passed since the last pose taken.
  OnDevice(net, 1, id, [](TestFighter& f) {
    f.transform().SetPositionAndRotation({8, 0, 0}, engine::math::Euler(0, 90, 0));
  });
  for (int i : {0, 2}) {
    // syncPosition is the target a copy has received, while its transform still lags behind.
    // Waiting on the target first means the halving below is measured towards a fixed point.
    ASSERT_TRUE(net.StepUntil([&] { return net.On(i, id)->syncPosition().x == 8; }, 30)) << "device " << i;
    TestFighter* copy = net.On(i, id);
    float before = 8 - copy->transform().position().x;
    // The halving check means nothing once the copy has arrived. Device 2 may already have been
    // closing in while device 0 was measured: 12 halvings of 8 units leave about 0.002, and a 13th
    // would fall under this bound.
    ASSERT_GT(before, 1e-3f);
    for (int frame = 0; frame < 3; ++frame) {
      net.Step(1);
      // Each frame is compared with the one before, not with the starting distance, so the check
      // holds wherever in the approach it begins: 4 units left become 2, then 1, then 0.5.
      float after = 8 - copy->transform().position().x;
      EXPECT_NEAR(after, before / 2, 1e-4f) << "device " << i << " frame " << frame;
      before = after;
    }
  }
  net.Step(30);
  for (int i : {0, 2}) {
    EXPECT_NEAR(net.On(i, id)->transform().position().x, 8, 1e-3f);
    EXPECT_LT(engine::math::Angle(net.On(i, id)->transform().rotation(), engine::math::Euler(0, 90, 0)), 0.1f);
    EXPECT_GT(net.On(i, id)->posesHeard(), 0);
  }
  EXPECT_EQ(net.On(1, id)->posesHeard(), 0) << "the host relays a client's pose to the others only";
  // Exact equality, unlike the tolerance for the other copies: the owner's transform is the source
  // of the pose and is neither quantised nor smoothed.
  EXPECT_EQ(net.On(1, id)->transform().position().x, 8);
}

// A pose crosses the wire quantised: both clients hold the server's pose to the
// centimetre (the float's own step far out) and a third of a degree, wherever it stands.
TEST(CharacterPose, ArrivesQuantisedWithinACentimetreAndAThirdOfADegreeOnEveryOtherDevice) {
  struct Case {
    const char* what;
    Vec3 position;
    float yaw;
  } cases[] = {
      {"near the origin", {0.004f, 0, -0.006f}, 0},
      {"across a byte's edge", {0.645f, 1.8f, -81.925f}, 45},
      {"turned about", {12.5f, 0, 30}, 179.9f},
      {"turned the other way", {-40, 2, 7.25f}, -179.9f},
      {"far out", {99999.99f, 0, -123456.78f}, 90},
      {"back home", {1, 0, 1}, -30},
  };
  CombatNet net;
  uint32_t id = net.Spawn({0, 0, 0}, "", "zombies");  // the server drives it: no jump is refused
  ASSERT_NE(id, 0u) << net.Logs();
  net.Step(10);
  for (const Case& c : cases) {
    Quat rotation = engine::math::Euler(0, c.yaw, 0);
    OnDevice(net, 0, id, [&](TestFighter& f) { f.transform().SetPositionAndRotation(c.position, rotation); });
    // Twenty frames let the pose reach both clients. The checks then read syncPosition and
    // syncRotation, not the transform, so that smoothing still in progress does not count as wire
    // error.
    net.Step(20);
    for (int i : {1, 2}) {
      TestFighter* copy = net.On(i, id);
      Vec3 error = copy->syncPosition() - c.position;
      // Half a centimetre of rounding with a little slack, plus a share that grows with distance
      // because a float's spacing does (about 1.2e-7 of its value). Near the origin the bound is
      // 0.006; for the far case, some 158,900 units out, it is about 0.025.
      float bound = 0.006f + glm::length(c.position) * 1.2e-7f;
      EXPECT_LE(std::abs(error.x), bound) << c.what << " on device " << i;
      EXPECT_LE(std::abs(error.y), bound) << c.what << " on device " << i;
      EXPECT_LE(std::abs(error.z), bound) << c.what << " on device " << i;
      EXPECT_LE(engine::math::Angle(copy->syncRotation(), rotation), 0.3f) << c.what << " on device " << i;
    }
  }
}

// A zombie that has stood still long enough for the long keepalive: a client that joins now
// sees it where it stands from its spawn, without waiting for the next pose.
TEST(CharacterPose, ALateJoinerSeesAStandingCharacterWhereItStandsAtOnce) {
  // Three devices, but device 2 stays out of the session until Join(2) below, so its first sight
  // of the character is the spawn message.
  CombatNet net(3, 1);
  uint32_t id = net.Spawn({0, 0, 0}, "", "zombies");
  ASSERT_NE(id, 0u) << net.Logs();
  Quat turned = engine::math::Euler(0, 135, 0);
  OnDevice(net, 0, id, [&](TestFighter& f) { f.transform().SetPositionAndRotation({-7.5f, 0, 4.25f}, turned); });
  net.Step(60 * 5);  // its pose sent, repeated, and then quiet
  // The count is taken after the five seconds of settling, so that the next 60 frames show silence
  // and not the last repeats of the move.
  int heard = net.On(1, id)->posesHeard();
  net.Step(60);
  EXPECT_EQ(net.On(1, id)->posesHeard(), heard) << "standing still, it says nothing for a second";
  ASSERT_TRUE(net.Join(2)) << net.Logs();
  ASSERT_TRUE(net.StepUntil([&] { return net.On(2, id) != nullptr; }, 60));
  // Too few frames for smoothing to hide a wrong start: a copy created at the origin would be
  // about 8.6 units off and still over 2 units away after two halvings.
  net.Step(2);
  TestFighter* copy = net.On(2, id);
  EXPECT_LE(glm::length(copy->transform().position() - Vec3(-7.5f, 0, 4.25f)), 0.01f);
  EXPECT_LE(engine::math::Angle(copy->transform().rotation(), turned), 0.3f);
  EXPECT_EQ(copy->posesHeard(), 0) << "from the spawn alone";
}

// The two directions of authority side by side: the server's move of an unowned character must
// show on both clients, while its move of a client's character must show on neither.
TEST(CharacterPose, ServerDrivenCharactersReachEveryClientAndTheHostDoesNotPushClientsCopies) {
  CombatNet net;
  uint32_t zombie = net.Spawn({0, 0, 0}, "", "zombies");
  uint32_t player = ClientCharacter(net, {1, 0, 1});
  net.Step(10);
  OnDevice(net, 0, zombie, [](TestFighter& f) { f.transform().SetPosition({-6, 0, 2}); });
  // The host's copy of the client's character drifts; nothing of it may reach the owner.
  OnDevice(net, 0, player, [](TestFighter& f) { f.transform().SetPosition({30, 0, 30}); });
  net.Step(40);
  for (int i : {1, 2}) EXPECT_NEAR(glm::length(net.On(i, zombie)->transform().position() - Vec3(-6, 0, 2)), 0, 1e-3f);
  // The owner never moved, so its position must be exactly the spawn point. Had the drift to (30,
  // 0, 30) been pushed, this copy or device 2's would have left it.
  EXPECT_EQ(net.On(1, player)->transform().position(), Vec3(1, 0, 1));
  EXPECT_NEAR(glm::length(net.On(2, player)->transform().position() - Vec3(1, 0, 1)), 0, 1e-3f);
}

TEST(CharacterPose, ASeatedCopyTakesOnlyTheRotationAndADeadDriverSendsNothing) {
  CombatNet net;
  uint32_t id = ClientCharacter(net);
  net.Step(10);
  {
    // Objects are created in the current world, so device 2's world is entered first. The seat
    // exists on that device alone; the owner and the server still treat the character as standing
    // free.
    engine::World::Scope scope(net[2]);
    engine::GameObject* seat = net[2].CreateObject("Seat");
    seat->transform().SetPosition({0, 0, 0});
    net.On(2, id)->gameObject().SetParent(seat);
  }
  OnDevice(net, 1, id, [](TestFighter& f) { f.transform().SetPositionAndRotation({5, 0, 5}, engine::math::Euler(0, 45, 0)); });
  net.Step(40);
  TestFighter* seated = net.On(2, id);
  EXPECT_EQ(seated->transform().position(), Vec3(0, 0, 0)) << "a seated character stays in its seat";
  EXPECT_LT(engine::math::Angle(seated->transform().rotation(), engine::math::Euler(0, 45, 0)), 0.1f);

  OnDevice(net, 0, id, [](TestFighter& f) { f.ApplyDamage(100, {}, "", ""); });
  // The owner is the one that sends poses, so the death has to reach its copy before the silence
  // can be tested. Moving it earlier could still send a valid pose from a character it believes
  // alive.
  ASSERT_TRUE(net.StepUntil([&] { return !net.On(1, id)->IsAlive; }, 60));
  int heard = net.On(0, id)->posesHeard();
  OnDevice(net, 1, id, [](TestFighter& f) { f.transform().SetPosition({-9, 0, 0}); });
  net.Step(30);
  EXPECT_EQ(net.On(0, id)->posesHeard(), heard) << "the dead send no pose";
  EXPECT_NEAR(net.On(0, id)->transform().position().x, 5, 1e-3f) << "the last pose received is kept";
}

// The counts add up over both calls. AttackTo from the owner raises only device 0, giving 1, 0, 0;
// AttackAnimation then raises every device by one, giving 2, 1, 1, and leaves its variant, 3, in
// AttackType.
TEST(CharacterAttacks, AttackAnimationsPlayEverywhereButAttackToOnlyOnTheServersCopy) {
  CombatNet net;
  uint32_t id = ClientCharacter(net);
  OnDevice(net, 1, id, [](TestFighter& f) { f.AttackTo({0, 0, 1}, 2); });
  net.Step(10);
  EXPECT_EQ(net.On(0, id)->attacks, 1);
  EXPECT_EQ(net.On(1, id)->attacks, 0);
  EXPECT_EQ(net.On(2, id)->attacks, 0);
  OnDevice(net, 1, id, [](TestFighter& f) { f.AttackAnimation(3); });
  net.Step(10);
  EXPECT_EQ(net.On(0, id)->attacks, 2);
  EXPECT_EQ(net.On(1, id)->attacks, 1);
  EXPECT_EQ(net.On(2, id)->attacks, 1);
  EXPECT_EQ(net.On(1, id)->AttackType, 3);
}

// The ID "999" and team "blue" are false claims. The server must put the sender's own ID and team
// in their place before it relays the call, so that a client can neither blame another player nor
// pass for another team.
TEST(CharacterDamageCommands, AClientsShotIsCreditedToItsOwnCharacterWhateverItClaims) {
  CombatNet net;
  uint32_t id = ClientCharacter(net);
  uint32_t zombie = net.Spawn({5, 0, 0}, "", "zombies");
  OnDevice(net, 1, id, [](TestFighter& f) {
    f.DoDamage({0, 1.5f, 0}, {{0, 0, 1}, {0, 0.1f, 1}}, 20, 50, 1, "999", "blue");
    f.DoOverlapDamage({0, 1, 0}, {0, 0, 1}, 5, 2, 0.5f, "999", "blue");
  });
  // Server code (an AI brain) speaks for itself.
  OnDevice(net, 0, zombie, [](TestFighter& f) { f.DoDamage(); });
  net.Step(10);
  std::string own = std::to_string(net.ConnectionOf(1));
  for (int i = 0; i < 3; ++i) {
    const auto& shots = net.On(i, id)->shots;
    // One entry for the ray shot and one for the overlap, on every device including the shooter's.
    // The calls arrive in order, so shots[0] is the ray shot with its two directions.
    ASSERT_EQ(shots.size(), 2u) << "device " << i;
    for (const auto& s : shots) {
      EXPECT_EQ(s.id, own);
      EXPECT_EQ(s.team, "red");
    }
    EXPECT_EQ(shots[0].directions, 2u);
    const auto& bites = net.On(i, zombie)->shots;
    ASSERT_EQ(bites.size(), 1u);
    EXPECT_EQ(bites[0].team, "zombies");
    EXPECT_EQ(bites[0].origin, Vec3(5, 1, 0)) << "own attack starts at position + DamageOffset";
  }
}

// Each case spoils one value and leaves the others plausible, so a refusal can be put down to that
// value. The origin 10 units away exceeds kMaxOriginDistance (4), and 33 directions are one more
// than kMaxShotDirections.
TEST(CharacterDamageCommands, ImplausibleShotsAndInteractionsFromAClientAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    Vec3 origin;
    size_t directions;
    Vec3 direction;
    float distance;
    int damage = 10;
  } cases[] = {
      {"origin not finite", {nan, 0, 0}, 1, {0, 0, 1}, 10},
      {"origin far away", {0, 0, 10}, 1, {0, 0, 1}, 10},
      {"direction not finite", {0, 1, 0}, 1, {0, inf, 1}, 10},
      {"distance not finite", {0, 1, 0}, 1, {0, 0, 1}, inf},
      {"too many directions", {0, 1, 0}, 33, {0, 0, 1}, 10},
      {"a shot that heals", {0, 1, 0}, 1, {0, 0, 1}, 10, -50},
  };
  CombatNet net;
  uint32_t id = ClientCharacter(net);
  for (const Case& c : cases) {
    OnDevice(net, 1, id, [&](TestFighter& f) {
      f.DoDamage(c.origin, std::vector<Vec3>(c.directions, c.direction), c.damage, c.distance, 1, "", "");
      // An overlap or interaction sent for the 33-direction case would carry a single ordinary
      // direction, so nothing in it would be wrong and its overlap could land in the shots that
      // must stay empty.
      if (c.directions > 1) return;  // the rest carry one direction
      f.DoOverlapDamage(c.origin, c.direction, c.damage, c.distance, 0.5f, "", "");
      // An interaction carries no damage, so the healing case has nothing in it to refuse.
      if (c.damage >= 0) f.Interactive(c.origin, c.direction);
    });
  }
  // The dot threshold travels only with overlap damage, so its non-finite case cannot be part of
  // the shared table.
  OnDevice(net, 1, id, [&](TestFighter& f) { f.DoOverlapDamage({0, 1, 0}, {0, 0, 1}, 10, 2, nan, "", ""); });
  net.Step(10);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(net.On(i, id)->shots.empty()) << "device " << i;
  std::string logs = net.Logs();
  for (const char* why :
       {"not a finite value", "the origin is away from the character", "too many directions", "negative damage"})
    EXPECT_NE(logs.find(std::string("refused: ") + why), std::string::npos) << why;
  // Empty shots say nothing about interactions, which deal no damage; the log is the evidence that
  // those were checked too.
  EXPECT_NE(logs.find("CmdInteractive of"), std::string::npos);

  // A dead character shoots nothing, even a plausible shot; exactly 32 pellets are fine alive.
  OnDevice(net, 1, id, [](TestFighter& f) { f.DoDamage({0, 1, 0}, std::vector<Vec3>(32, Vec3(0, 0, 1)), 1, 5, 1, "", ""); });
  net.Step(10);
  ASSERT_EQ(net.On(2, id)->shots.size(), 1u);
  EXPECT_EQ(net.On(2, id)->shots[0].directions, 32u);
  OnDevice(net, 0, id, [](TestFighter& f) { f.ApplyDamage(100, {}, "", ""); });
  // The owner's copy must know of its death first; the shot after it is otherwise plausible, so
  // the refusal must come from the sender being dead.
  ASSERT_TRUE(net.StepUntil([&] { return !net.On(1, id)->IsAlive; }, 60));
  OnDevice(net, 1, id, [](TestFighter& f) { f.DoDamage({0, 1, 0}, {{0, 0, 1}}, 1, 5, 1, "", ""); });
  net.Step(10);
  EXPECT_EQ(net.On(2, id)->shots.size(), 1u);
  EXPECT_NE(net.Logs().find("refused: the character is dead"), std::string::npos);
}

// Expected input is direction times speed, scaled by the distance once that is under 1 unit: 10
// units away gives 0.7, or 5 when sprinting, and 0.5 units away gives 0.5 * 0.7 = 0.35. Height
// does not count, so a point straight above is already reached.
TEST(CharacterMovement, MoveToPositionSlowsWithinOneUnitAndNeitherMovesNorTurnsAtThePoint) {
  struct Case {
    const char* what;
    Vec3 target;
    bool sprint;
    Vec3 move;  // the motor's input direction afterwards
  } cases[] = {
      {"far away walks", {10, 0, 0}, false, {0.7f, 0, 0}},
      {"far away sprints", {0, 0, -10}, true, {0, 0, -5}},
      {"half a unit away walks at half speed", {0.5f, 0, 0}, false, {0.35f, 0, 0}},
      {"a point right above is not walked to", {0, 0.5f, 0}, false, {0, 0, 0}},
      {"at the point", {0, 0, 0}, false, {0, 0, 0}},
  };
  CombatNet net(1);
  engine::World::Scope scope(net[0]);
  for (const Case& c : cases) {
    engine::GameObject* o = net[0].CreateObject("Walker");
    // The motor goes on before the fighter, because the fighter looks for its siblings when it is
    // created; the assertion below confirms that it found this one.
    auto* motor = o->AddComponent<game::CharacterMotor>();
    auto* f = o->AddComponent<TestFighter>();
    ASSERT_EQ(f->Motor.get(), motor);
    f->Sprint = c.sprint;
    // A value no case expects, so that a zero afterwards proves MoveToPosition wrote it and did
    // not simply leave the motor alone.
    motor->inputMoveDirection = Vec3(9);
    Quat before = o->transform().rotation();
    f->MoveToPosition(c.target);
    EXPECT_NEAR(glm::length(motor->inputMoveDirection - c.move), 0, 1e-4f) << c.what;
    if (glm::length(c.move) == 0)
      EXPECT_EQ(o->transform().rotation(), before) << c.what;
    else
      EXPECT_GT(engine::math::Angle(o->transform().rotation(), before), 0) << c.what << " turns towards the point";
    net[0].Destroy(o);
  }
}

}  // namespace

namespace {

// 64 characters the server walks about at 3 units a second, facing where they go, in ways a
// crowd moves: each client must receive under 14 KB a second, and every copy must stay within
// a stride (and a few degrees) of where the server has it.
struct CrowdWalk {
  // Also the suffix of the generated test's name, so it may hold only letters and digits, as
  // GoogleTest requires.
  const char* what;
  // The heading of character k at `seconds` since the walk began, in radians.
  std::function<float(size_t k, float seconds)> heading;
};

// The fixture holds no state; it exists only to hand each walk to the test as its parameter.
class CharacterCrowd : public ::testing::TestWithParam<CrowdWalk> {};

// 14,000 bytes a second over 64 characters leaves about 218 bytes a second for each, with all
// other traffic included. The accuracy checks at the end keep the budget honest: sending fewer
// poses would save bytes but let the copies stray.
TEST_P(CharacterCrowd, EachClientReceivesUnderFourteenKilobytesASecondWithSixtyFourMovingCharacters) {
  CombatNet net;
  std::vector<uint32_t> ids;
  // An 8 by 8 grid with 6 units between neighbours; character 9, for example, starts at (6, 0, 6).
  for (int k = 0; k < 64; ++k) ids.push_back(net.Spawn({float(k % 8) * 6, 0, float(k / 8) * 6}, "", "zombies"));
  ASSERT_EQ(std::count(ids.begin(), ids.end(), 0u), 0);
  const float dt = 1.f / 60.f, speed = 3;
  int frame = 0;
  // The frame counter lives outside the lambda, so the second call carries on along the same path.
  // Restarting it would make every heading jump between the warm-up and the measured walk. Each
  // frame moves a character 3 / 60 = 0.05 units.
  auto walk = [&](int frames) {
    for (int n = 0; n < frames; ++n, ++frame) {
      engine::World::Scope scope(net[0]);
      for (size_t k = 0; k < ids.size(); ++k) {
        TestFighter* f = net.On(0, ids[k]);
        float heading = GetParam().heading(k, float(frame) * dt);
        Vec3 dir(std::sin(heading), 0, std::cos(heading));
        f->transform().SetPositionAndRotation(f->transform().position() + dir * speed * dt,
                                              engine::math::LookRotation(dir));
      }
      net.Step(1);
    }
  };
  // A second of walking before the counters are read keeps the cost of the 64 spawns out of the
  // measured rate.
  walk(60);
  // The entry for device 0 is a filler, so that the index is the device number; only the clients'
  // traffic is measured.
  uint64_t before[3] = {0, net.system(1).stats().bytesReceived, net.system(2).stats().bytesReceived};
  const int seconds = 6;
  walk(60 * seconds);
  for (int i : {1, 2}) {
    double perSecond = double(net.system(i).stats().bytesReceived - before[i]) / seconds;
    EXPECT_LT(perSecond, 14000) << "device " << i;
    RecordProperty("bytes_per_second_device_" + std::to_string(i), int(perSecond));
  }
  for (uint32_t id : ids)
    for (int i : {1, 2}) {
      // Half a unit is the ground covered in a sixth of a second at this speed, which has to hold
      // both the network delay and the smoothing's lag.
      EXPECT_LT(glm::length(net.On(i, id)->transform().position() - net.On(0, id)->transform().position()), 0.5f);
      EXPECT_LT(engine::math::Angle(net.On(i, id)->transform().rotation(), net.On(0, id)->transform().rotation()), 10.f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Walks, CharacterCrowd,
    ::testing::Values(
        // Back and forth along their own lines, turning round every two seconds.
        CrowdWalk{"ToAndFro",
                  [](size_t k, float t) { return float(k) * 0.7f + (int(t / 2) % 2 ? engine::math::kPi : 0.f); }},
        // In circles, each at its own steady rate, as a player runs while looking round: a turn
        // is predicted like a straight walk.
        CrowdWalk{"InCircles",
                  [](size_t k, float t) { return float(k) + (0.4f + 0.02f * float(k)) * (k % 2 ? 1.f : -1.f) * t; }}),
    [](const ::testing::TestParamInfo<CrowdWalk>& info) { return std::string(info.param.what); });

}  // namespace

namespace {

TEST(CharacterSaveCommands, AClientAsksOnlyForItsOwnUsersRecords) {
  CombatNet net;
  uint32_t id = ClientCharacter(net);
  {
    engine::World::Scope scope(net[0]);
    // Set on the server's copy, from which it synchronises; the wait below lets the owner's copy
    // receive it before any request is made.
    net.On(0, id)->UserID = "U1";
  }
  ASSERT_TRUE(net.StepUntil([&] { return net.On(1, id)->UserID.get() == "U1"; }, 60));
  OnDevice(net, 1, id, [](TestFighter& f) {
    // The two keys differ only in the user ID they begin with, so that alone decides which one is
    // refused.
    f.Cmd<&TestFighter::CmdGetSaveData>(std::string("U2_arena_K_Bob"));
    f.Cmd<&TestFighter::CmdGetSaveData>(std::string("U1_arena_K_Bob"));
  });
  net.Step(10);
  std::string logs = net.Logs();
  size_t first = logs.find("CmdGetSaveData refused");
  ASSERT_NE(first, std::string::npos);
  // Searching on from just past the first refusal shows there is exactly one; a second would mean
  // that the client's own key was turned down as well.
  EXPECT_EQ(logs.find("CmdGetSaveData refused", first + 1), std::string::npos) << "its own key is not refused";
}

}  // namespace
