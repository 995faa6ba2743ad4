#pragma once
// InputDevice: the seam between a device's InputSystem and the platform's input (SDL in the
// windowed game, engine/input/SdlInput). The platform translates its events into the system's
// Device* calls; the system asks it, through this, what only the platform knows. Servers, bots
// and most tests have none.
#include <glm/vec2.hpp>

namespace engine {

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  // The window's size in points; 0 × 0 when there is no window.
  virtual glm::ivec2 WindowSize() = 0;
  // Relative mouse mode for a locked cursor. False when there is no window to apply it to yet
  // (the system asks again each frame until there is).
  virtual bool ApplyCursorLock(bool locked) = 0;
  // A touch screen (not a touchpad) is attached.
  virtual bool HasTouchScreen() = 0;
};

}  // namespace engine
