#pragma once
// ItemCollector: one inventory record. Records are shared (std::shared_ptr) by the list that
// holds them and by whatever points at them (screens, the held item, the shortcut bar), so a
// pointer kept across a rebuild of the list stays valid; it simply no longer is in the list.
#include <memory>

#include "engine/core/Ref.h"
#include "game/items/ItemData.h"

namespace game {

struct ItemCollector {
  engine::Ref<ItemData> Item;  // the catalog template; never a world copy; absent: an empty record
  int Index = 0;               // catalog index of Item
  int Num = 0;                 // units; a record that reaches 0 leaves the list
  int NumTag = -1;             // per-record tag (a weapon's loaded rounds); -1 for none
  bool Active = false;         // carried by copy and swap; nothing depends on it
  int Shortcut = -1;           // shortcut-bar button the record is bound to; -1 for none
  int InventoryIndex = 0;      // position in the list, rewritten every frame
};

using ItemCollectorPtr = std::shared_ptr<ItemCollector>;

}  // namespace game
