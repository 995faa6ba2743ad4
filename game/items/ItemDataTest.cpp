// An item's wire layout: Quantity is field 1 and NumTag field 2; a backpack adds none of its own.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/items/ItemBackpack.h"
#include "game/items/ItemData.h"

namespace {

TEST(ItemDataFields, QuantityThenNumTagWithTheirDefaults) {
  engine::World world;
  engine::World::Scope scope(world);
  auto* item = world.CreateObject("Item")->AddComponent<game::ItemData>();
  auto* pack = world.CreateObject("Pack")->AddComponent<game::ItemBackpack>();
  for (game::ItemData* i : {item, static_cast<game::ItemData*>(pack)}) {
    ASSERT_EQ(i->syncVars().size(), 2u);
    EXPECT_EQ(i->syncVars()[0], &i->Quantity);
    EXPECT_EQ(i->Quantity.bit(), 1u);
    EXPECT_EQ(i->NumTag.bit(), 2u);
    EXPECT_EQ(i->Quantity.get(), 1);
    EXPECT_EQ(i->NumTag.get(), -1);
  }
  item->NumTag = 7;
  EXPECT_EQ(item->syncVarDirtyBits(), 2u) << "written through its synchronised setter";
}

}  // namespace
