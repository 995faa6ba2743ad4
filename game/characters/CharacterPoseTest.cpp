// When the driver of a pose speaks: a standing character repeats its pose once, then rarely,
// and a copy that lost the last pose of a walk is mended by the next keepalive.
#include "game/characters/CharacterPose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using engine::Quat;
using engine::Vec3;
using game::CharacterPose;

constexpr float kFrame = 1.f / 60.f;

// A driver and one copy on a clock of frames; `lose` says which sent poses never arrive.
struct PosePair {
  CharacterPose driver, copy;
  double now = 0;
  int sent = 0;
  std::vector<double> sentAt;
  std::vector<int> lost;

  PosePair(Vec3 at) {
    driver.Seed(at, Quat(1, 0, 0, 0));
    copy.Seed(at, Quat(1, 0, 0, 0));
    copy.Hold(at, Quat(1, 0, 0, 0), 0);
  }
  void Frame(Vec3 position, Vec3 velocity, Quat rotation = Quat(1, 0, 0, 0)) {
    now += kFrame;
    if (auto pose = driver.Drive(position, rotation, velocity, kFrame, now)) {
      ++sent;
      sentAt.push_back(now);
      if (std::find(lost.begin(), lost.end(), sent) == lost.end()) copy.Receive(*pose, now, sent > 1);
    }
  }
  Vec3 Seen() const { return copy.Aim(now, true).position; }
};

TEST(PoseKeepalive, AStandingCharacterRepeatsItsPoseOnceThenEveryFewSeconds) {
  PosePair pair({-20, 0, 3});
  for (int frame = 0; frame < 60 * 10; ++frame) pair.Frame({-20, 0, 3}, Vec3(0));
  // The first pose at once, its repeat half a second on, then the long keepalive (each on the
  // first frame past its time).
  ASSERT_EQ(pair.sentAt.size(), 5u);
  EXPECT_NEAR(pair.sentAt[0], kFrame, 1e-6);
  for (size_t i = 1; i < pair.sentAt.size(); ++i) {
    float keepalive = i == 1 ? CharacterPose::kPoseKeepalive : CharacterPose::kStillKeepalive;
    EXPECT_GE(pair.sentAt[i] - pair.sentAt[i - 1], keepalive - 1e-3) << "pose " << i;
    EXPECT_LE(pair.sentAt[i] - pair.sentAt[i - 1], keepalive + 1.5 * kFrame) << "pose " << i;
  }
}

TEST(PoseKeepalive, AWalkingCharacterKeepsTheShortKeepalive) {
  PosePair pair({0, 0, 0});
  Vec3 at(0);
  for (int frame = 0; frame < 60 * 5; ++frame) {
    at += Vec3(2, 0, 0) * kFrame;
    pair.Frame(at, Vec3(2, 0, 0));
  }
  for (size_t i = 1; i < pair.sentAt.size(); ++i)
    EXPECT_LE(pair.sentAt[i] - pair.sentAt[i - 1], CharacterPose::kPoseKeepalive + 1.5 * kFrame) << "pose " << i;
  EXPECT_LE(glm::length(pair.Seen() - at), CharacterPose::kPoseTolerance + 0.01f);
}

TEST(PoseKeepalive, AStoppedCharacterWhoseLastPosesWereLostIsMendedByTheNextKeepalive) {
  struct Case {
    const char* what;
    int lostAfterTheStop;  // the stop pose, and this many repeats after it, never arrive
    float mendedWithin;    // seconds after the stop
  } cases[] = {
      {"the stop lost", 0, CharacterPose::kPoseKeepalive},
      {"the stop and its repeat lost", 1, CharacterPose::kPoseKeepalive + CharacterPose::kStillKeepalive},
  };
  for (const Case& c : cases) {
    PosePair pair({0, 0, 0});
    Vec3 at(0);
    for (int frame = 0; frame < 60; ++frame) {  // a second's walk, then a sudden stop
      at += Vec3(4, 0, 0) * kFrame;
      pair.Frame(at, Vec3(4, 0, 0));
    }
    int stop = pair.sent + 1;
    for (int k = 0; k <= c.lostAfterTheStop; ++k) pair.lost.push_back(stop + k);
    double stoppedAt = pair.now;
    bool offAfterTheStop = false;
    while (pair.now < stoppedAt + c.mendedWithin + 2 * kFrame) {
      pair.Frame(at, Vec3(0));
      if (pair.sent >= stop && glm::length(pair.Seen() - at) > 0.1f) offAfterTheStop = true;
    }
    EXPECT_TRUE(offAfterTheStop) << c.what << ": the copy walked on past the stop";
    EXPECT_LE(glm::length(pair.Seen() - at), 0.01f) << c.what;
    for (int second = 0; second < 10 * 60; ++second) pair.Frame(at, Vec3(0));
    EXPECT_LE(glm::length(pair.Seen() - at), 0.01f) << c.what << ": and stays there";
  }
}

TEST(PoseKeepalive, AStandingCharacterThatMovesAgainSpeaksAtOnce) {
  PosePair pair({5, 0, 5});
  for (int frame = 0; frame < 60 * 4; ++frame) pair.Frame({5, 0, 5}, Vec3(0));
  int before = pair.sent;
  pair.Frame({5.2f, 0, 5}, Vec3(3, 0, 0));
  EXPECT_EQ(pair.sent, before + 1) << "a step ends the long keepalive";
  pair.Frame({5.2f, 0, 5}, Vec3(0), engine::math::Euler(0, 20, 0));
  pair.Frame({5.2f, 0, 5}, Vec3(0), engine::math::Euler(0, 20, 0));
  pair.Frame({5.2f, 0, 5}, Vec3(0), engine::math::Euler(0, 20, 0));
  EXPECT_GE(pair.sent, before + 2) << "and so does a turn";
}

}  // namespace
