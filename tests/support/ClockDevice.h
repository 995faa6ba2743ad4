#pragma once
// One device on a clock of whole frames of a fixed length (a quarter second unless asked),
// current while it lives, so that a test can step it to an exact game time.
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "tests/support/Devices.h"

namespace support {

class ClockDevice {
 public:
  explicit ClockDevice(float frameTime = 0.25f) : devices_(1, Options(frameTime)), scope_(world()) {}
  engine::World& world() { return devices_[0]; }
  // Steps whole frames until the game clock reads `time` (at once when it already does).
  void StepTo(float time) {
    while (engine::Time::time() < time) devices_.Step();
  }

 private:
  static DevicesOptions Options(float frameTime) {
    DevicesOptions options;
    options.frameTime = frameTime;
    return options;
  }
  Devices devices_;
  engine::World::Scope scope_;
};

}  // namespace support
