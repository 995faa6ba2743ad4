// What the server takes of a client's pose: inside the level, at a plausible speed, a real
// rotation, no jumps; and that an absurd pose from one player never locks a late joiner out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine/core/World.h"
#include "engine/net/NetworkBehaviour.h"
#include "game/characters/CharacterPose.h"
#include "game/world/LevelBounds.h"
#include "tests/support/CombatTestWorld.h"

namespace {

using combat_test::CombatNet;
using combat_test::OnDevice;
using combat_test::TestFighter;
using engine::Quat;
using engine::Vec3;

// Checks all four rotation components as well as the position, since a NaN in any one of them
// would spoil the transform.
bool FinitePose(const engine::Transform& t) {
  Quat q = t.rotation();
  return engine::math::IsFinite(t.position()) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
         std::isfinite(q.w);
}

// One pose a client sends, with the name its test instance goes by.
struct AbsurdPose {
  const char* what;
  Vec3 position, velocity;
  Quat rotation;  // (w, x, y, z)
};

// googletest finds this by argument lookup and prints the name in a failure instead of the raw
// bytes of the struct.
void PrintTo(const AbsurdPose& pose, std::ostream* os) { *os << pose.what; }

class AbsurdPoseFromAClient : public ::testing::TestWithParam<AbsurdPose> {};

// Peer 1 sends the same absurd pose five times, then peer 3, held back until now, joins. The
// host's copy must stay finite, the client already there must stay connected, and the newcomer
// must be given both objects.
TEST_P(AbsurdPoseFromAClient, LeavesTheServersCopyFiniteAndALateJoinerConnectsAndSeesEveryone) {
  const AbsurdPose& attack = GetParam();
  CombatNet net(4, 2);
  int client = net.ConnectionOf(1);
  uint32_t attacker = net.Spawn({2, 0, 2}, std::to_string(client), "red", client);
  // A second object with no owning client: it shows whether one bad pose costs the newcomer
  // anything besides the character it belongs to.
  uint32_t zombie = net.Spawn({-3, 0, 1}, "", "zombies");
  ASSERT_NE(attacker, 0u) << net.Logs();
  ASSERT_NE(zombie, 0u);
  net.Step(10);
  for (int k = 0; k < 5; ++k) {
    OnDevice(net, 1, attacker, [&](TestFighter& f) {
      f.Cmd<&TestFighter::CmdUpdateTransform>(attack.position, attack.rotation, attack.velocity);
    });
    net.Step(3);
  }
  // Sixty rounds are one second, which is also kMaxPredictTime, so a prediction has reached its
  // full length by the checks.
  net.Step(60);  // long enough for any prediction to run away
  EXPECT_TRUE(FinitePose(net.On(0, attacker)->transform())) << "the host's copy";
  EXPECT_TRUE(net.system(2).clientConnected()) << "a client that was there";

  ASSERT_TRUE(net.Join(3)) << net.Logs();
  net.Step(10);
  EXPECT_TRUE(net.system(3).clientConnected()) << net.Logs();
  // Staying connected is not enough; no connection may have been closed over a message the
  // newcomer could not read.
  EXPECT_EQ(net.system(3).stats().closedForMalformed, 0u);
  for (uint32_t id : {attacker, zombie}) {
    TestFighter* seen = net.On(3, id);
    ASSERT_NE(seen, nullptr) << "the late joiner sees object " << id;
    EXPECT_TRUE(FinitePose(seen->transform()));
  }
  EXPECT_EQ(net.net().Players(3).size(), 4u) << "the host's player and the three clients'";
  // Without this the test would also pass if the poses had never reached the host.
  EXPECT_NE(net.Logs().find("CmdUpdateTransform of Fighter from connection " + std::to_string(client) + " refused"),
            std::string::npos);
}

// 3e38 is still a finite float, so a check for finiteness alone lets it through, but doubling or
// squaring it overflows. HugeRotation keeps the spawn position and no velocity, which leaves the
// rotation as the only ground for refusal. The names become part of the test names, so they hold
// letters only.
INSTANTIATE_TEST_SUITE_P(
    Attacks, AbsurdPoseFromAClient,
    ::testing::Values(AbsurdPose{"FarAwayAndFast", Vec3(3e38f), Vec3(3e38f), Quat(1, 0, 0, 0)},
                      AbsurdPose{"HugeRotation", Vec3(2, 0, 2), Vec3(0), Quat(1e30f, 0, 1e30f, 0)}),
    [](const ::testing::TestParamInfo<AbsurdPose>& info) { return std::string(info.param.what); });

// One client pose after another, each measured from the last one taken: what the host's copy
// hears (its own client receives every relayed pose) says whether the server took it.
TEST(ClientPoses, AreTakenInsideTheLevelAtAPlausibleSpeedWithARealRotationAndNoJumps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Quat upright(1, 0, 0, 0);
  // The order of the rows matters, since each move starts from the last pose taken. From the
  // origin the taken rows lead to x = 17 after the dash; the jump of 40 comes 6 + 10 rounds after
  // it and is refused. The edge row then moves 282.5 units and is taken, because it waits 300
  // rounds, five seconds, first.
  struct Case {
    const char* what;
    Vec3 move;        // from the last pose taken
    Vec3 velocity;
    Quat rotation;
    int wait;         // rounds before it is sent (a round is a sixtieth of a second)
    // Whether the host is expected to pass the pose on.
    bool taken;
  } cases[] = {
      {"a walk", {1, 0, 0}, {3, 0, 0}, upright, 10, true},
      {"a long fall", {0, -3, 0}, {0, -60, 0}, upright, 10, true},
      {"just under the speed cap", {1, 0, 0}, {0, 0, 99.9f}, upright, 10, true},
      {"just over the speed cap", {1, 0, 0}, {0, 0, 100.5f}, upright, 10, false},
      {"a rotation a little long", {0, 0, 1}, {0, 0, 0}, Quat(1.05f, 0, 0, 0), 10, true},
      {"a rotation a fifth too long", {0, 0, 1}, {0, 0, 0}, Quat(1.2f, 0, 0, 0), 10, false},
      {"the absurd rotation", {0, 0, 1}, {0, 0, 0}, Quat(1e30f, 0, 1e30f, 0), 10, false},
      {"no rotation at all", {0, 0, 1}, {0, 0, 0}, Quat(0, 0, 0, 0), 10, false},
      {"a rotation that is not a number", {0, 0, 1}, {0, 0, 0}, Quat(nan, 0, 0, 0), 10, false},
      {"far away and fast", Vec3(3e38f), Vec3(3e38f), upright, 10, false},
      {"a dash of 15", {15, 0, 0}, {0, 0, 0}, upright, 10, true},
      {"a jump of 40 a quarter of a second later", {40, 0, 0}, {0, 0, 0}, upright, 10, false},
      {"up to the edge of the level", {0, 0, 0}, {0, 0, 0}, upright, 300, true},  // filled in below
      {"past the edge of the level", {0, 0, 0}, {0, 0, 0}, upright, 300, false},
  };
  CombatNet net(3, 1);
  {
    // The bounds exist in the host's world alone, as it is the host's judgement that is tested.
    engine::World::Scope scope(net[0]);
    auto* bounds = net[0].CreateObject("Bounds")->AddComponent<game::LevelBounds>();
    bounds->Min = Vec3(-300);
    bounds->Max = Vec3(300);
  }
  int client = net.ConnectionOf(1);
  uint32_t id = net.Spawn({0, 0, 0}, std::to_string(client), "red", client);
  ASSERT_NE(id, 0u) << net.Logs();
  // Its own client sends only what the test sends.
  OnDevice(net, 1, id, [](TestFighter& f) { f.SetEnabled(false); });
  net.Step(10);
  Vec3 base = net.On(0, id)->syncPosition();
  // A copy, because the two edge rows get their move here, once base is known. The last one is a
  // single unit past 299.5, too short to be refused for its distance or speed, so only the bounds
  // can stop it.
  for (Case c : cases) {
    if (std::string(c.what) == "up to the edge of the level") c.move = Vec3(299.5f - base.x, 0, 0);
    if (std::string(c.what) == "past the edge of the level") c.move = Vec3(300.5f - base.x, 0, 0);
    net.Step(c.wait);
    // Taken before the pose is sent, so that a rise in the count can only come from this row.
    int heard = net.On(0, id)->posesHeard();
    // A NaN or huge move is sent as it is. For 3e38 the squared length overflows to infinity,
    // which fails the comparison with 1e6.
    Vec3 sent = engine::math::IsFinite(c.move) && glm::length(c.move) < 1e6f ? base + c.move : c.move;
    OnDevice(net, 1, id, [&](TestFighter& f) { f.Cmd<&TestFighter::CmdUpdateTransform>(sent, c.rotation, c.velocity); });
    net.Step(6);  // a send interval each way and a frame to run it
    TestFighter* host = net.On(0, id);
    // Compared both ways: a refused pose that gets through fails the row just as a good one that
    // is dropped does.
    EXPECT_EQ(host->posesHeard() > heard, c.taken) << c.what;
    if (c.taken) {
      // Moves on only with a taken pose; after a refusal the next row still starts from the old
      // place.
      base = sent;
      EXPECT_LE(glm::length(host->syncPosition() - sent), 0.01f) << c.what << ": as sent, to the centimetre";
      // The row with a rotation of length 1.05 is the one that puts this to the test.
      EXPECT_NEAR(glm::length(host->syncRotation()), 1, 1e-5f) << c.what << ": passed on normalised";
    }
  }
  // Each reason must turn up somewhere in the log, so the refused rows cannot all have failed on
  // one and the same check.
  std::string logs = net.Logs();
  for (const char* why : {"outside the level", "not a rotation", "faster than a character moves",
                          "too far from its last pose", "not a finite pose"})
    EXPECT_NE(logs.find(std::string("refused: ") + why), std::string::npos) << why;
}

// Any float at all: a plausible value near the character, a huge finite one, or any bit
// pattern (NaNs, infinities, the tiniest).
float AnyFloat(std::mt19937& random) {
  switch (random() % 3) {
    case 0: return std::uniform_real_distribution<float>(-5, 5)(random);
    // The exponent stops at 38.5, about 3.2e38, just under the largest float, so this branch stays
    // finite.
    case 1: return (random() % 2 ? 1 : -1) * std::pow(10.f, std::uniform_real_distribution<float>(20, 38.5f)(random));
  }
  // The generator yields 32 bits, exactly one float; memcpy carries the pattern over without
  // breaking the aliasing rules.
  uint32_t bits = uint32_t(random());
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

TEST(ClientPoses, WhateverPosesAClientSendsALateJoinerGetsInAndSeesEveryone) {
  // Fixed seeds, named in each failure, so that a failing run can be repeated.
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    CombatNet net(3, 1);
    int client = net.ConnectionOf(1);
    uint32_t id = net.Spawn({0, 0, 0}, std::to_string(client), "red", client);
    ASSERT_NE(id, 0u);
    OnDevice(net, 1, id, [](TestFighter& f) { f.SetEnabled(false); });  // only what the test sends
    for (int k = 0; k < 300; ++k) {
      OnDevice(net, 1, id, [&](TestFighter& f) {
        Vec3 position(AnyFloat(random), AnyFloat(random), AnyFloat(random));
        Quat rotation(AnyFloat(random), AnyFloat(random), AnyFloat(random), AnyFloat(random));
        Vec3 velocity(AnyFloat(random), AnyFloat(random), AnyFloat(random));
        f.Cmd<&TestFighter::CmdUpdateTransform>(position, rotation, velocity);
      });
      // One to three rounds apart, so poses reach the host at uneven intervals.
      net.Step(1 + int(random() % 3));
    }
    net.Step(60);
    // Joins only after all 300 poses, so whatever they left behind in the host's state is what the
    // newcomer is sent.
    ASSERT_TRUE(net.Join(2)) << "seed " << seed << "\n" << net.Logs();
    net.Step(10);
    EXPECT_TRUE(net.system(2).clientConnected()) << "seed " << seed;
    EXPECT_EQ(net.system(2).stats().closedForMalformed, 0u) << "seed " << seed;
    ASSERT_NE(net.On(2, id), nullptr) << "seed " << seed;
    EXPECT_TRUE(FinitePose(net.On(2, id)->transform())) << "seed " << seed;
    // The newcomer could get in and still have been denied an object, so the log must hold neither
    // of these words.
    EXPECT_EQ(net.Logs().find("skipped"), std::string::npos) << "seed " << seed;
    EXPECT_EQ(net.Logs().find("left out"), std::string::npos) << "seed " << seed;
  }
}

TEST(ClientPoses, ARefusedFloodIsLoggedOnceASecond) {
  CombatNet net(2, 1);
  int client = net.ConnectionOf(1);
  uint32_t id = net.Spawn({0, 0, 0}, std::to_string(client), "red", client);
  ASSERT_NE(id, 0u);
  net.Step(5);
  // Counts each occurrence by searching on from one past the last hit.
  auto lines = [&] {
    std::string logs = net.Logs();
    int n = 0;
    for (size_t at = logs.find("refused: faster"); at != std::string::npos; at = logs.find("refused: faster", at + 1)) ++n;
    return n;
  };
  // 900 poses in all, each at speed 500 where the cap lies near 100, and standing at the spawn so
  // that speed is the reason given.
  for (int frame = 0; frame < 30; ++frame) {  // half a second of 30 poses a frame
    OnDevice(net, 1, id, [](TestFighter& f) {
      for (int k = 0; k < 30; ++k) f.Cmd<&TestFighter::CmdUpdateTransform>(Vec3(0), Quat(1, 0, 0, 0), Vec3(500, 0, 0));
    });
    net.Step(1);
  }
  EXPECT_EQ(lines(), 1);
  // Seventy rounds take the clock more than a second past the line already logged.
  net.Step(70);
  OnDevice(net, 1, id, [](TestFighter& f) { f.Cmd<&TestFighter::CmdUpdateTransform>(Vec3(0), Quat(1, 0, 0, 0), Vec3(500, 0, 0)); });
  net.Step(3);
  EXPECT_EQ(lines(), 2) << "a second later it is said again";
}

// The owner's fighter stays enabled here, unlike in the tests above, so its own sending carries
// the walk to the others.
TEST(ClientPoses, TheServersRespawnStillMovesTheCharacterAndItsOwnerWalksOnFromThere) {
  CombatNet net(3, 2);
  int client = net.ConnectionOf(1);
  // The arena has no spawn markers: a respawn lands at the origin, far from where it fell.
  uint32_t id = net.Spawn({400, 0, 400}, std::to_string(client), "red", client);
  ASSERT_NE(id, 0u);
  net.Step(10);
  OnDevice(net, 0, id, [](TestFighter& f) { f.ApplyDamage(100, {}, "", ""); });
  // Waits for the death to reach the owner, which is the peer that asks for the respawn.
  ASSERT_TRUE(net.StepUntil([&] { return !net.On(1, id)->IsAlive; }, 60));
  OnDevice(net, 1, id, [](TestFighter& f) { f.Cmd<&TestFighter::CmdRespawn>(f.Team.get(), -1); });
  ASSERT_TRUE(net.StepUntil([&] { return net.On(1, id)->IsAlive; }, 120)) << net.Logs();
  net.Step(10);
  // Moves the owner's copy directly, a small step of 2 units from where the respawn put it.
  OnDevice(net, 1, id, [](TestFighter& f) { f.transform().SetPosition(f.transform().position() + Vec3(2, 0, 0)); });
  Vec3 there = net.On(1, id)->transform().position();
  ASSERT_TRUE(net.StepUntil([&] { return glm::length(net.On(2, id)->syncPosition() - there) < 1e-3f; }, 60))
      << "the walk after the respawn reaches the others\n" << net.Logs();
  // The respawn lies some 566 units from (400, 0, 400). Were the step measured from the last pose
  // before the death, it would be refused as too far.
  EXPECT_EQ(net.Logs().find("too far from its last pose"), std::string::npos) << net.Logs();
}

TEST(PosePrediction, StaysFiniteAndBoundedWhateverItIsGiven) {
  using game::CharacterPose;
  // The first row overflows, 3e38 + 3e38, and falls back to the sent position with no velocity. In
  // the second, dividing by the huge rate leaves a way of at most 2 units on an axis, though the
  // turned velocity may overflow. The NaN rate counts as no turn, and the last row's age is cut to
  // one second.
  struct Case {
    const char* what;
    CharacterPose::Pose sent;
    float yawRate, elapsed;
  } cases[] = {
      {"the largest floats", {Vec3(3e38f), Quat(1, 0, 0, 0), Vec3(3e38f)}, 0, 1},
      {"a turn at the largest rate", {Vec3(0), Quat(1, 0, 0, 0), Vec3(3e38f, 0, 3e38f)}, 3e38f, 1},
      {"a rate that is not a number", {Vec3(0), Quat(1, 0, 0, 0), Vec3(1, 0, 0)}, std::nanf(""), 1},
      {"a pose heard long ago", {Vec3(0), Quat(1, 0, 0, 0), Vec3(10, 0, 0)}, 0, 1e9f},
  };
  for (const Case& c : cases) {
    CharacterPose::Pose at = CharacterPose::Predict(c.sent, c.yawRate, c.elapsed);
    EXPECT_TRUE(engine::math::IsFinite(at.position)) << c.what;
    EXPECT_TRUE(engine::math::IsFinite(at.velocity)) << c.what;
    EXPECT_TRUE(std::isfinite(at.rotation.w) && std::isfinite(at.rotation.x) && std::isfinite(at.rotation.y) &&
                std::isfinite(at.rotation.z))
        << c.what;
  }
  // Finite is not enough: at 10 units a second the walk must end at x = 10, however old the pose
  // is.
  CharacterPose::Pose walk{Vec3(0), Quat(1, 0, 0, 0), Vec3(10, 0, 0)};
  EXPECT_NEAR(CharacterPose::Predict(walk, 0, 1e9f).position.x, 10 * CharacterPose::kMaxPredictTime, 1e-3f)
      << "carried on for a second at most";
}

}  // namespace
