#pragma once
// ApplyFood: the effect object of food, drink and medicine. When it starts, the character at the
// root of its hierarchy (the using item clones it there) eats FoodPlus, drinks DrinkPlus and
// heals HealthPlus through its survival needs' commands; then the object removes itself. A
// character without survival needs gets nothing, and the object is removed all the same.
#include "engine/core/Component.h"

namespace game {

class ApplyFood : public engine::Component {
 public:
  int FoodPlus = 10;    // added to Hungry
  int DrinkPlus = 10;   // added to Water
  int HealthPlus = 10;  // added to the character's HP

  void OnStart() override;
  static void Describe(engine::ClassBuilder<ApplyFood>& c);
};

}  // namespace game
