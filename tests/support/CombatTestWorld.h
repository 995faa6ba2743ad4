#pragma once
// A host and clients in one process with fighters to hurt, kill and bring back: a test kind of
// CharacterSystem that records what reached it on each peer, its dead body, and helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "game/characters/CharacterSystem.h"
#include "tests/support/NetFixture.h"

namespace combat_test {

// Records the overridable steps; otherwise a plain character (its shots are routed as any
// character's: a template with an FPSRayActive hits what its rays find).
class TestFighter : public game::CharacterSystem {
 public:
  struct Shot {
    engine::Vec3 origin;
    size_t directions;
    std::string id, team;
  };
  int kills = 0, deaths = 0, respawns = 0, attacks = 0, respawnMessages = 0;
  std::vector<std::string> killLines;
  std::vector<Shot> shots;

  void OnKilled(const std::string& killer, const std::string& me, const std::string& killtype) override {
    ++kills;
    killLines.push_back(killer + ">" + me + ":" + killtype);
    CharacterSystem::OnKilled(killer, me, killtype);
  }
  void OnThisThingDead() override { ++deaths; }
  void OnRespawn() override { ++respawns; }
  void PlayAttackAnimation(bool, int) override { ++attacks; }
  void doDamage(engine::Vec3 origin, const std::vector<engine::Vec3>& direction, int damage, float distance,
                int penetrate, const std::string& id, const std::string& team) override {
    shots.push_back({origin, direction.size(), id, team});
    CharacterSystem::doDamage(origin, direction, damage, distance, penetrate, id, team);
  }
  void doOverlapDamage(engine::Vec3 origin, engine::Vec3 direction, int damage, float distance, float dot,
                       const std::string& id, const std::string& team) override {
    shots.push_back({origin, 1, id, team});
    CharacterSystem::doOverlapDamage(origin, direction, damage, distance, dot, id, team);
  }
  void Respawned() { ++respawnMessages; }
  static void Describe(engine::ClassBuilder<TestFighter>& c);
};

class CombatNet {
 public:
  // `count` devices; device 0 hosts (or, with dedicated, only serves) and `joined` of the
  // others join at once.
  explicit CombatNet(int count = 3, int joined = -1, bool dedicated = false);

  engine::World& operator[](int i) { return net_[i]; }
  support::NetDevices& net() { return net_; }
  support::Devices& devices() { return net_.devices(); }
  engine::net::NetworkSystem& system(int i) { return net_.net(i); }
  bool Join(int i);
  // The server's connection id of client device i.
  int ConnectionOf(int i) { return system(i).connectionId(); }

  // Makes a fighter on the host (owned by `owner`, -1 for the server) and waits until every
  // joined device has its copy; answers its network ID (0 when that did not happen).
  uint32_t Spawn(engine::Vec3 position, const std::string& id, const std::string& team, int owner = -1,
                 const std::string& templ = "templates/test/Fighter");
  // Registers a test template for network spawning on every device (joined or not yet).
  void Register(const std::string& templ);
  // Device i's copy of that fighter, or nullptr.
  TestFighter* On(int i, uint32_t netId);
  bool Step(int rounds) {
    net_.devices().Step(rounds);
    return true;
  }
  bool StepUntil(const std::function<bool()>& condition, int maxRounds) {
    return net_.devices().StepUntil(condition, maxRounds);
  }
  std::string Logs() { return net_.devices().Logs(); }
  int joined() const { return joined_; }

 private:
  void RegisterTemplates(int i);
  support::NetDevices net_;
  std::vector<std::string> extraTemplates_;
  int joined_;
};

// Runs `fn` on device i's copy of the fighter, with that device current.
template <class Fn>
void OnDevice(CombatNet& net, int i, uint32_t id, Fn&& fn) {
  engine::World::Scope scope(net[i]);
  TestFighter* f = net.On(i, id);
  ASSERT_NE(f, nullptr) << "device " << i;
  fn(*f);
}

}  // namespace combat_test
