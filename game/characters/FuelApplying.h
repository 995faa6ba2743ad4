#pragma once
// FuelApplying: the effect object of fuel. When it starts, the nearest car controller
// ("CarControl") strictly within MinDistance gets the message "ApplyFuel" with FuelPlus (the
// first found wins a tie); then the object removes itself. Fuel used away from every car is lost;
// so is all fuel while the game has no car controller class registered.
#include "engine/core/Component.h"

namespace game {

class FuelApplying : public engine::Component {
 public:
  float FuelPlus = 100;   // fuel handed to the car
  float MinDistance = 2;  // search radius for the car

  // The car controller that would be fuelled from here, or nullptr.
  engine::Component* NearestCar() const;

  void OnStart() override;
  static void Describe(engine::ClassBuilder<FuelApplying>& c);
};

}  // namespace game
