// The hub's lookups outside any scene fill: the shared game-state object found afresh on every
// call, and safe answers with no device current.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/core/Vantor.h"
#include "game/net/NetworkSyncObject.h"
#include "tests/support/Devices.h"

namespace {

using game::Vantor;

TEST(HubNetworkObject, IsLookedUpOnEveryCall) {
  support::Devices devices(1);
  engine::World& world = devices[0];
  // Makes the world current for the rest of the test; declared after the devices, it ends before
  // they are destroyed.
  engine::World::Scope scope(world);
  EXPECT_EQ(Vantor::NetworkObject(), nullptr);
  engine::GameObject* object = world.CreateObject("NetworkSyncObject");
  auto* shared = object->AddComponent<game::NetworkSyncObject>();
  EXPECT_EQ(Vantor::NetworkObject(), shared);
  object->SetActive(false);
  EXPECT_EQ(Vantor::NetworkObject(), nullptr) << "only active objects count";
  // Active again, so that the last check can fail only through the destruction, not through the
  // inactive state.
  object->SetActive(true);
  world.Destroy(object);
  // The check follows a step, so it does not depend on Destroy taking effect at once.
  devices.Step();
  EXPECT_EQ(Vantor::NetworkObject(), nullptr);
}

TEST(HubWithoutADevice, EveryEntryIsAbsent) {
  // Stops the test if a world is still current, since the lookups below would then answer from it.
  ASSERT_EQ(engine::World::current(), nullptr);
  EXPECT_EQ(Vantor::gameNetwork(), nullptr);
  EXPECT_EQ(Vantor::gameManager(), nullptr);
  EXPECT_EQ(Vantor::popup(), nullptr);
  EXPECT_EQ(Vantor::Hud(), nullptr);
  EXPECT_EQ(Vantor::NetworkObject(), nullptr);
  EXPECT_EQ(Vantor::GameKeyVersion(), "");
}

// Here a world is current, unlike in the test above, so the empty answers come from the hub not
// having been filled.
TEST(HubBeforeAnyFill, EveryEntryIsAbsentAndTheKeyEmpty) {
  support::Devices devices(1);
  engine::World::Scope scope(devices[0]);
  EXPECT_EQ(Vantor::gameNetwork(), nullptr);
  EXPECT_EQ(Vantor::sceneManager(), nullptr);
  EXPECT_EQ(Vantor::GameKeyVersion(), "");
}

}  // namespace
