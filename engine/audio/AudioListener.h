#pragma once
// AudioListener: the ears of the device, usually on the player's camera. The first enabled
// listener on an active object is the one heard through; with none, the world origin is.
#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
 public:
  // The global pause of the current device (AudioSystem::SetPaused): every source holds.
  static bool pause();
  static void SetPause(bool paused);
};

}  // namespace engine
