/*
 * Connects the static pause calls to the AudioSystem of the current world; without a world,
 * pause() reads false and SetPause does nothing.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/content/ComponentRegistry.h"

namespace engine {

bool AudioListener::pause() {
  World* world = World::current();
  AudioSystem* system = world ? world->GetSystem<AudioSystem>() : nullptr;
  return system && system->paused();
}

void AudioListener::SetPause(bool paused) {
  if (World* world = World::current()) AudioSystem::Of(*world).SetPaused(paused);
}

VANTOR_COMPONENT(AudioListener, engine::Component);

}  // namespace engine
