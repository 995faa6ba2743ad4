/*
 * Playback is simulated with a map from voice id to a cursor in seconds. Starting a voice resets
 * its cursor and logs the request, advancing moves the cursors of unpaused voices, and a voice
 * counts as finished once its cursor reaches the clip's duration. A finished voice keeps its entry
 * until it is stopped.
 */
#include "engine/audio/HeadlessAudio.h"

#include <cmath>

#include "engine/audio/AudioClip.h"

namespace engine {

void HeadlessAudio::Start(VoiceId id, const VoiceState& state, double time) {
  Voice& voice = voices_[id];
  // Without a clip the duration is 0, so a voice that does not loop is finished at once.
  voice = Voice{0, state.clip ? state.clip->duration() : 0.f, state.pitch, state.loop, false};
  played_.push_back({state.clip ? state.clip->name() : std::string(), state.position, state.volume, state.pitch,
                     state.spatialBlend, state.loop, time});
}

void HeadlessAudio::Update(VoiceId id, const VoiceState& state) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  it->second.pitch = state.pitch;
  it->second.loop = state.loop;
}

void HeadlessAudio::SetPaused(VoiceId id, bool paused) {
  if (auto it = voices_.find(id); it != voices_.end()) it->second.paused = paused;
}

void HeadlessAudio::Stop(VoiceId id) { voices_.erase(id); }

bool HeadlessAudio::Finished(VoiceId id) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return true;
  const Voice& voice = it->second;
  return !voice.loop && voice.cursor >= double(voice.duration);
}

void HeadlessAudio::Advance(float seconds) {
  for (auto& [id, voice] : voices_) {
    if (voice.paused) continue;
    // The absolute value keeps a negative pitch from running the cursor backwards: 0.5 s at pitch
    // -2 adds 1 s.
    voice.cursor += double(seconds) * double(std::abs(voice.pitch));
    // A loop wraps, so it never reads as finished.
    if (voice.loop && voice.duration > 0) voice.cursor = std::fmod(voice.cursor, double(voice.duration));
  }
}

}  // namespace engine
