#pragma once
// HeldItemRecord: a first-person item as the inventory binds it to the record it was equipped
// from. The held items live above the items (game/weapons) and implement it through ItemInHand;
// the inventory finds it on the root of the copy it puts in the hand.
#include "game/items/ItemCollector.h"

namespace game {

class HeldItemRecord {
 public:
  // The record this held item stands for. A weapon keeps it, takes its NumTag as the loaded
  // rounds when that is not -1, and writes its loaded rounds back into NumTag every frame.
  // nullptr: the item stands for no record any more (its record was swapped, moved to another
  // inventory or emptied), and from then on it writes into no record at all.
  virtual void SetCollectorSlot(ItemCollectorPtr slot) = 0;

 protected:
  ~HeldItemRecord() = default;
};

}  // namespace game
