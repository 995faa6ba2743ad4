// The game's own players and their equipment, host and client playing zombieland: a new player
// starts with the starter items and the axe in its hand and on its body; every other peer sees
// the body model through the sticker text, and nobody but the player holds its first-person item.
#include <gtest/gtest.h>

#include "engine/net/NetworkIdentity.h"
#include "game/characters/CharacterSystem.h"
#include "game/core/Vantor.h"
#include "game/items/CharacterInventory.h"
#include "game/players/PlayerManager.h"
#include "game/weapons/FPSItemEquipment.h"
#include "tests/support/GameFixture.h"

namespace {

using game::CharacterInventory;
using game::VantorGameType;
using support::GameDevices;

// Device d's own character, or nullptr.
game::CharacterSystem* Own(GameDevices& game, int d) {
  return game.On(d, [] {
    game::PlayerManager* players = game::Vantor::playerManager();
    return players ? players->PlayingCharacter.get() : nullptr;
  });
}

// Device d's copy of device p's character.
CharacterInventory* CopyOf(GameDevices& game, int d, game::CharacterSystem* own) {
  if (!own) return nullptr;
  uint32_t id = engine::net::NetIdOf(&own->gameObject());
  auto* identity = id ? game.net(d).FindLocalObject(id) : nullptr;
  return identity ? identity->gameObject().GetComponent<CharacterInventory>() : nullptr;
}

std::string ChildOf(engine::GameObject* point) {
  return point && point->childCount() ? point->GetChild(0)->name() : "";
}

TEST(PlayerEquipment, ANewPlayerHoldsTheAxeAndOthersSeeItOnTheBody) {
  GameDevices game(2);
  game.StartGame(0, "zombieland", VantorGameType::HostLan);
  ASSERT_TRUE(game.StepUntil([&] { return game.InGame(0); }, 120)) << game.Logs();
  game.StartGame(1, "zombieland", VantorGameType::Connect);
  auto held = [&](int d) {
    game::CharacterSystem* own = Own(game, d);
    CharacterInventory* inv = own ? own->inventory.get() : nullptr;
    return inv && inv->FPSEquipment && inv->FPSEquipment->name() == "AxeHeld";
  };
  ASSERT_TRUE(game.StepUntil([&] { return held(0) && held(1); }, 600)) << game.Logs();
  game.devices().Step(3);  // the held axes have run a frame since

  for (int d = 0; d < 2; ++d) {
    CharacterInventory* mine = Own(game, d)->inventory.get();
    // The axe in hand is bound to its record and keeps its loaded "round" (a blade has one) there.
    EXPECT_EQ(mine->GetItemDataText(), "XB0,XB7,XB8,|1,2,2,|1,-1,-1,|0,1,2,") << d;
    EXPECT_EQ(mine->heldRecord(), mine->Items[0]) << d;
    auto* axe = mine->FPSEquipment->GetComponent<game::FPSItemEquipment>();
    ASSERT_NE(axe, nullptr);
    EXPECT_EQ(axe->ItemID, "XB0") << "the held axe knows its item from the catalog";
    EXPECT_EQ(axe->CollectorSlot, mine->Items[0]);
    EXPECT_EQ(mine->collectorAttachedTemp, mine->Items[0]) << d;
    // The hand first, then grip, back, head, torso, pack and feet.
    EXPECT_EQ(mine->GenStickerTextData(), "-1,0,-1,-1,-1,-1,-1,") << d;
    EXPECT_EQ(ChildOf(mine->gameObject().Find("Body/Spine/GripPoint")), "AxeModel") << d;
  }
  // Each peer sees the other's axe on its grip; their first-person hands stay empty there.
  ASSERT_TRUE(game.StepUntil(
      [&] {
        for (int d = 0; d < 2; ++d) {
          CharacterInventory* other = CopyOf(game, d, Own(game, 1 - d));
          if (!other || ChildOf(other->gameObject().Find("Body/Spine/GripPoint")) != "AxeModel") return false;
        }
        return true;
      },
      300))
      << game.Logs();
  game.devices().Step(5);
  for (int d = 0; d < 2; ++d) {
    CharacterInventory* other = CopyOf(game, d, Own(game, 1 - d));
    EXPECT_EQ(other->gameObject().Find("FPSView/Camera/ItemView")->childCount(), 0u)
        << d << ": another player's copy holds nothing in a first-person hand";
  }

  // Putting the axe away on the client clears its grip everywhere and gives it bare hands.
  game.On(1, [&] {
    CharacterInventory* mine = Own(game, 1)->inventory.get();
    mine->RemoveEquipItemByCollector(mine->Items[0].get());
  });
  ASSERT_TRUE(game.StepUntil(
      [&] {
        CharacterInventory* mine = Own(game, 1)->inventory.get();
        CharacterInventory* onHost = CopyOf(game, 0, Own(game, 1));
        return mine->FPSEquipment && mine->FPSEquipment->name() == "Hands" &&
               ChildOf(onHost->gameObject().Find("Body/Spine/GripPoint")).empty();
      },
      300))
      << game.Logs();
  EXPECT_EQ(CopyOf(game, 0, Own(game, 1))->StickerTextData.get(), "-1,-1,-1,-1,-1,-1,-1,");
}

}  // namespace
