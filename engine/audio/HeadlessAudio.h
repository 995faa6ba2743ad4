#pragma once
// The backend without a device: it plays nothing, advances each voice by game time so a clip
// ends when its duration has passed in stepped frames, and records every start for tests.
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class HeadlessAudio final : public AudioBackend {
 public:
  // One start of a clip, as it was asked for.
  struct PlayRecord {
    std::string clip;
    Vec3 position{0};
    float volume = 1;
    float pitch = 1;
    float spatialBlend = 0;
    bool loop = false;
    double time = 0;  // game clock at the start
  };

  void Start(VoiceId id, const VoiceState& state, double time) override;
  void Update(VoiceId id, const VoiceState& state) override;
  void SetPaused(VoiceId id, bool paused) override;
  void Stop(VoiceId id) override;
  bool Finished(VoiceId id) override;
  void SetListener(const ListenerState& listener) override { listener_ = listener; }
  void Advance(float seconds) override;

  const std::vector<PlayRecord>& played() const { return played_; }
  void ClearPlayed() { played_.clear(); }
  const ListenerState& listener() const { return listener_; }
  // Voices started and not yet stopped (finished ones included until the system reaps them).
  size_t voiceCount() const { return voices_.size(); }

 private:
  struct Voice {
    double cursor = 0;  // seconds into the clip
    float duration = 0;
    float pitch = 1;
    bool loop = false;
    bool paused = false;
  };
  std::map<VoiceId, Voice> voices_;
  std::vector<PlayRecord> played_;
  ListenerState listener_;
};

}  // namespace engine
