// The controls over a network: a host and a client in one process. Only the device that drives a
// character moves it with its motor, and only the local player's character takes the pointer and
// shows its first-person view.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/Assets.h"
#include "engine/core/World.h"
#include "engine/net/NetworkIdentity.h"
#include "engine/net/NetworkSystem.h"
#include "game/characters/CharacterSystem.h"
#include "game/control/CharacterMotor.h"
#include "game/control/MouseLock.h"
#include "game/hub/HubSystem.h"
#include "game/net/GameManager.h"
#include "tests/support/NetFixture.h"

namespace {

using engine::Vec3;

support::NetDevicesOptions TwoDevices() {
  support::NetDevicesOptions o;
  o.count = 2;
  return o;
}

class ControlNet : public ::testing::Test {
 protected:
  ControlNet() : net_(TwoDevices()) {
    const auto& assets = net_.assets();
    // The two templates differ in who drives them: Walker sets IsServerControl, so the server's
    // motor runs it, while Hero leaves it off and depends on being the local player's character.
    support::WriteFile(assets / "templates/test/Walker.json", R"({"name": "Walker", "components": [
        {"type": "NetworkIdentity"},
        {"type": "CharacterController"},
        {"type": "CharacterMotor", "IsServerControl": true},
        {"type": "CharacterSystem"}]})");
    support::WriteFile(assets / "templates/test/Hero.json", R"({"name": "Hero", "components": [
        {"type": "NetworkIdentity"},
        {"type": "CharacterController"},
        {"type": "CharacterMotor"},
        {"type": "CharacterSystem"},
        {"type": "FPSController", "FPSViewPart": "View", "FPSCamera": "View"},
        {"type": "FPSInputController"},
        {"type": "PlayerView", "FPScamera": "View", "PlayerObjects": ["Body"]}],
        "children": [
          {"name": "Body", "children": [{"name": "Arm"}]},
          {"name": "View", "position": [0, 0.8, 0], "components": [{"type": "Camera"}, {"type": "FPSCamera"}]}]})");
    // Each device has its own world and its own player ID. A character whose ID is "c1" is
    // therefore the local player's on device 1 and someone else's on device 0.
    for (int i = 0; i < 2; ++i) {
      engine::World::Scope scope(net_[i]);
      auto* manager = net_[i].CreateObject("GameManager")->AddComponent<game::GameManager>();
      manager->PlayerID = i == 0 ? "host" : "c1";
      game::HubSystem::Of(net_[i]).gameManager = manager;
    }
    EXPECT_TRUE(net_.Host(4));
    Register(0);
    net_.devices().Step(2);
    EXPECT_TRUE(net_.Join(1));
    // The client knows the prefabs before it is waited for, so that it can build its copies when
    // the host spawns something.
    Register(1);
    EXPECT_TRUE(net_.devices().StepUntil([&] { return net_.net(1).clientReady(); }, 600));
  }

  void Register(int i) {
    engine::World::Scope scope(net_[i]);
    for (const char* name : {"templates/test/Walker", "templates/test/Hero"})
      net_.net(i).RegisterPrefab(engine::LoadPrefab(name));
  }

  // The host makes a character; owner -1 is the server's, otherwise that connection's player.
  uint32_t Spawn(const char* templ, Vec3 position, const std::string& id, int owner) {
    engine::World::Scope scope(net_[0]);
    engine::GameObject* o = engine::Instantiate(engine::LoadPrefab(templ), position, engine::math::Identity());
    if (!o) return 0;
    o->GetComponent<game::CharacterSystem>()->ID = id;
    // A negative owner spawns an object without a player. Otherwise the character becomes the
    // player object of that connection.
    bool spawned = owner < 0 ? net_.net(0).Spawn(*o) : net_.net(0).ReplacePlayerForConnection(owner, *o);
    if (!spawned) return 0;
    uint32_t netId = o->GetComponent<engine::net::NetworkIdentity>()->netId();
    // Waits for the client's copy as well, so after a non-zero result a test can use Copy on both
    // devices without checking for null. Zero means that creating, spawning or waiting failed.
    return net_.devices().StepUntil([&] { return Copy(1, netId) != nullptr; }, 300) ? netId : 0;
  }
  // Finds this device's own object for a network id that both devices share, or nullptr if it has
  // none yet.
  engine::GameObject* Copy(int i, uint32_t netId) {
    auto* identity = net_.net(i).FindLocalObject(netId);
    return identity ? &identity->gameObject() : nullptr;
  }
  bool Locked(int i) {
    // The scope selects the world the static query answers for. Both devices live in one process,
    // so without it the answer could be for the wrong one.
    engine::World::Scope scope(net_[i]);
    return game::MouseLock::MouseLocked();
  }

  support::NetDevices net_;
};

TEST_F(ControlNet, AnAIsMotorRunsOnTheServerOnly) {
  // There is no ground in this scene, so a running motor shows itself by falling, without any
  // input.
  uint32_t netId = Spawn("templates/test/Walker", {0, 50, 0}, "", -1);
  ASSERT_NE(netId, 0u) << net_.devices().Logs();
  net_.devices().Step(30);
  auto* server = Copy(0, netId)->GetComponent<game::CharacterMotor>();
  auto* client = Copy(1, netId)->GetComponent<game::CharacterMotor>();
  EXPECT_LT(server->movement.velocity.y, -1) << "the server's copy falls under its motor";
  // Exact zeros are right here: the fields still hold their initial values, since the client takes
  // the pose from the network and not from a motor step.
  EXPECT_EQ(client->VelocityDirection, Vec3(0)) << "the client's copy is never stepped";
  EXPECT_EQ(client->movement.velocity, Vec3(0));
}

TEST_F(ControlNet, OnlyTheOwningPlayersDeviceTakesThePointerAndTheView) {
  // The host must be given the client's connection, since that decides on which device the
  // character becomes the local player object.
  int connection = net_.net(1).connectionId();
  uint32_t netId = Spawn("templates/test/Hero", {0, 1.02f, 0}, "c1", connection);
  ASSERT_NE(netId, 0u) << net_.devices().Logs();
  // The copy can exist before it is marked as the local player. The pointer and view are checked
  // only after that, with a few steps for the components to react.
  ASSERT_TRUE(net_.devices().StepUntil(
      [&] { return Copy(1, netId)->GetComponent<engine::net::NetworkIdentity>()->isLocalPlayer(); }, 300));
  net_.devices().Step(5);

  EXPECT_TRUE(Locked(1)) << "the player's own device";
  EXPECT_FALSE(Locked(0)) << "the host only holds a copy of someone else";
  struct Case {
    int device;
    bool own;
  };
  for (Case c : {Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.device);
    engine::GameObject* hero = Copy(c.device, netId);
    EXPECT_EQ(hero->Find("View")->activeSelf(), c.own) << "first-person camera";
    EXPECT_EQ(hero->Find("Body")->activeSelf(), !c.own) << "own body";
    // activeSelf is an object's own flag and does not follow its parent's. Checking Arm as well
    // shows that the body's children are switched too, not just hidden under Body.
    EXPECT_EQ(hero->Find("Body/Arm")->activeSelf(), !c.own);
  }
}

}  // namespace
