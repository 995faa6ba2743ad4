// Falls in zombieland with a host and two clients playing the real player templates: a client's
// character falls on its owner's device, and the host judges the fall from the poses it is
// sent. A long fall kills once, seen on every peer, as one death in every roster and no line in
// any kill feed; a fall held at 19 units a second, or one frame's jolt, does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/CharacterMotor.h"
#include "game/core/Vantor.h"
#include "game/hud/GUIKillBadgeManager.h"
#include "game/net/NetworkSyncObject.h"
#include "game/net/PlayersManager.h"
#include "game/players/PlayerManager.h"
#include "tests/support/GameFixture.h"

namespace {

using engine::Vec3;
using game::CharacterSystem;
using game::Vantor;

const char* const kNames[] = {"Ana", "Bo", "Cy"};
constexpr int kDevices = 3;

// The server's move of a character (a respawn's), which its owner's device follows.
struct Placing : CharacterSystem {
  using CharacterSystem::OnRespawnPosition;
};

class FallingPlayers {
 public:
  FallingPlayers() : game(kDevices) {
    for (int i = 0; i < kDevices; ++i) game.manager(i)->UserName = kNames[i];
  }

  void Join() {
    game.StartGame(0, "zombieland", game::VantorGameType::HostLan);
    ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 600)) << game.Logs();
    for (int i = 1; i < kDevices; ++i) game.StartGame(i, "zombieland", game::VantorGameType::Connect);
    ASSERT_TRUE(game.StepUntil(
        [&] {
          for (int i = 0; i < kDevices; ++i)
            if (!Mine(i) || !CopyOn(0, i) || Tally(0, i).first < 0) return false;
          return true;
        },
        900))
        << game.Logs();
  }

  // Device i's own character.
  CharacterSystem* Mine(int i) {
    return game.On(i, [] {
      game::PlayerManager* p = Vantor::playerManager();
      return p ? p->PlayingCharacter.get() : nullptr;
    });
  }
  // Device d's copy of player i's character.
  CharacterSystem* CopyOn(int d, int i) {
    CharacterSystem* mine = Mine(i);
    engine::net::NetworkIdentity* found = mine ? game.net(d).FindLocalObject(mine->netId()) : nullptr;
    return found ? found->gameObject().GetComponent<CharacterSystem>() : nullptr;
  }
  // (kills, deaths) of player i in device d's roster; -1s while it is not listed there.
  std::pair<int, int> Tally(int d, int i) {
    return game.On(d, [&]() -> std::pair<int, int> {
      game::NetworkSyncObject* shared = Vantor::NetworkObject();
      CharacterSystem* mine = Mine(i);
      if (!shared || !shared->playersManager || !mine) return {-1, -1};
      for (const game::PlayerData& p : shared->playersManager->PlayerList)
        if (p.ID == mine->ID.get()) return {p.Score, p.Dead};
      return {-1, -1};
    });
  }
  size_t KillLines(int d) {
    return game.On(d, [] {
      auto* feed = engine::FindObjectOfType<game::GUIKillBadgeManager>();
      return feed ? feed->badgeList.size() : size_t(99);
    });
  }
  // The host lifts player i's character `height` units, as a respawn places it; its owner's
  // device follows and then falls from there on its own.
  void Lift(int i, float height) {
    CharacterSystem* host = CopyOn(0, i);
    Vec3 at = host->transform().position() + Vec3(0, height, 0);
    void (CharacterSystem::*place)(Vec3) = &Placing::OnRespawnPosition;
    game.On(0, [&] { (host->*place)(at); });
    game.devices().Step(2);
  }
  // Steps until player i stands on the ground again or dies, bounded; answers the fastest
  // fall its owner's motor reported on the way.
  float FallOut(int i) {
    float fastest = 0;
    game::CharacterMotor* motor = Mine(i)->Motor.get();
    auto landed = [&] {
      fastest = std::max(fastest, -motor->OjectVelocity.y);
      return !CopyOn(0, i)->IsAlive || motor->IsGrounded();
    };
    for (int frame = 0; frame < 10; ++frame) {
      game.devices().Step(1);
      landed();
    }
    game.StepUntil(landed, 900);
    game.devices().Step(30);  // the poses and the death reach everyone
    return fastest;
  }

  support::GameDevices game;
};

TEST(FallsOnEveryPeer, ALongFallKillsOnceWithoutAKillLineAndNineteenOrAJoltDoesNot) {
  FallingPlayers p;
  p.Join();
  if (HasFatalFailure()) return;
  for (int i = 1; i < kDevices; ++i)
    ASSERT_GE(p.Mine(i)->Motor->maxFallSpeed, 40) << "the template lets a long fall reach a deadly speed";

  struct Case {
    const char* what;
    int player;
    float capped;  // the owner's motor's top fall speed; 0 keeps the template's
    float height;
    bool jolt;     // instead of a fall: one frame's move down, as a step or a push reports it
    bool dies;
    float reaches;  // the owner's motor reports at least this speed on the way down
  };
  const Case cases[] = {
      {"held at 19", 1, 19, 80, false, false, 18.5f},
      {"one frame's jolt", 2, 0, 0.6f, true, false, 25},
      {"held at 25", 1, 25, 80, false, true, 24.5f},
      {"the template's own fall", 2, 0, 60, false, true, 21.5f},
  };
  int deaths[kDevices] = {0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CharacterSystem* owner = p.Mine(c.player);
    game::CharacterMotor* motor = owner->Motor.get();
    const float authored = motor->maxFallSpeed;
    if (c.capped > 0) motor->maxFallSpeed = c.capped;
    p.Lift(c.player, c.height);
    if (c.jolt) {
      // Off the ground by a hand's breadth and thrown down at 36 units a second: the
      // controller covers the drop in one step and stands again.
      p.game.On(c.player, [&] {
        motor->grounded = false;
        motor->movement.velocity = Vec3(0, -36, 0);
      });
    }
    const float fastest = p.FallOut(c.player);
    motor->maxFallSpeed = authored;
    EXPECT_GE(fastest, c.reaches) << "it fell that fast";
    if (c.dies) ++deaths[c.player];

    for (int d = 0; d < kDevices; ++d) {
      SCOPED_TRACE("device " + std::to_string(d));
      EXPECT_EQ(p.CopyOn(d, c.player)->IsAlive, !c.dies);
      for (int i = 0; i < kDevices; ++i)
        EXPECT_EQ(p.Tally(d, i), std::make_pair(0, deaths[i])) << "player " << i << ": one death a fall, no kills";
      EXPECT_EQ(p.KillLines(d), 0u) << "a fall is nobody's kill";
    }
    if (c.dies) {
      EXPECT_EQ(p.CopyOn(0, c.player)->LastHitByID.get(), "") << "nobody is credited with a fall";
    }
  }
}

}  // namespace
