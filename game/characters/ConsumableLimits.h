#pragma once
// ConsumableLimits: what a client may ask of its survival needs at once, as the server judges
// CmdEatUpdate, CmdDrinkUpdate and CmdHealthUpdate: no more than the strongest consumable of the
// catalog restores (and no less than the weakest takes, the drain's -1 included for food and
// drink). Read once per catalog from the items' effect templates (ConsumableEffects), copied
// under an inactive holder so nothing of them runs. Without a catalog, the bounds are those of
// an ApplyFood left at its defaults.
#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace game {

class ItemManager;

struct NeedBounds {
  int least = 0;
  int most = 0;
  bool Holds(int num) const { return num >= least && num <= most; }
};

struct ConsumableBounds {
  NeedBounds food{-1, 0};
  NeedBounds drink{-1, 0};
  NeedBounds health{0, 0};
};

class ConsumableLimits : public engine::WorldSystem {
 public:
  // The bounds of this device's catalog (or of the defaults without one).
  static const ConsumableBounds& Of(engine::World& world);
  // Widens the bounds to take in one consumable's amounts.
  static void Widen(ConsumableBounds& bounds, int food, int drink, int health);

 private:
  engine::Ref<ItemManager> catalog_;
  bool read_ = false;
  ConsumableBounds bounds_;
};

}  // namespace game
