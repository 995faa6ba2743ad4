#pragma once
// The seam between the AudioSystem, which keeps every voice's state, and what makes the sound:
// a real device (OpenAlAudio) or nothing at all (HeadlessAudio, for servers and tests). Both see
// the same calls in the same order, so a game behaves the same with or without speakers.
#include <cstdint>
#include <memory>

#include "engine/core/Math.h"

namespace engine {

class AudioClip;

using VoiceId = uint32_t;

// One playing sound as the system wants it heard.
struct VoiceState {
  std::shared_ptr<const AudioClip> clip;
  Vec3 position{0};        // world position
  float volume = 1;        // 0..1, mute and volume scale included
  float pitch = 1;
  bool loop = false;
  float spatialBlend = 0;  // 0: at the listener's head (2-D), 1: at `position` (3-D)
  float minDistance = 1;   // full volume up to here, fading beyond
  float maxDistance = 500;
};

struct ListenerState {
  Vec3 position{0};
  Quat rotation = math::Identity();
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Starts the clip from its beginning; `time` is the game clock, for the record.
  virtual void Start(VoiceId id, const VoiceState& state, double time) = 0;
  // New settings or position for a started voice.
  virtual void Update(VoiceId id, const VoiceState& state) = 0;
  virtual void SetPaused(VoiceId id, bool paused) = 0;
  virtual void Stop(VoiceId id) = 0;
  // True once a non-looping voice has played to its end (or could not be played at all).
  virtual bool Finished(VoiceId id) = 0;
  virtual void SetListener(const ListenerState& listener) = 0;
  // Game time passed with sound running (not during a global pause).
  virtual void Advance(float seconds) = 0;
};

}  // namespace engine
