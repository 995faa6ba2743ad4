#pragma once
// DriverSeat: a character's place in a vehicle as the controller reaches it. The vehicle seat
// component lives above the controls and implements it; the controller finds it on the
// character at start (FPSController::Driver), and on foot-only characters there is none.
#include "engine/core/Math.h"

namespace game {

class DriverSeat {
 public:
  // The character sits in a vehicle: move input drives it instead of walking.
  virtual bool IsSeated() const = 0;
  // Steering and throttle from the move stick; `brake` from the jump button.
  virtual void Drive(engine::Vec2 axis, bool brake) = 0;
  // Leaves the vehicle (the interact button); nothing when not seated.
  virtual void OutVehicle() = 0;

 protected:
  ~DriverSeat() = default;
};

}  // namespace game
