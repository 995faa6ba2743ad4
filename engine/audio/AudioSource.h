#pragma once
// AudioSource: a sound emitter on a scene object (a gun, a zombie's throat, the scene's music).
// It plays its clip on one voice (Play restarts it) and any number of one-shots beside it; each
// follows the object's position every frame. Values are clamped where they are set: volume and
// spatial blend to 0..1, pitch to 0.01..3.
//
// Authored fields: clip, volume, pitch, loop, mute, playOnAwake, spatialBlend, minDistance,
// maxDistance. A source with playOnAwake plays its clip each time it is enabled; disabling it
// (or its object) stops everything it plays.
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public Component {
 public:
  static void Describe(ClassBuilder<AudioSource>& c);

  // Plays a clip at a world position with full 3-D blend, on a temporary object that is
  // destroyed once the clip has played (current device; nothing without a clip or a device).
  static void PlayClipAtPoint(const std::shared_ptr<const AudioClip>& clip, Vec3 position, float volume = 1);

  const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
  // A new clip takes effect at the next Play.
  void SetClip(std::shared_ptr<const AudioClip> clip) { clip_ = std::move(clip); }

  // Starts the clip from its beginning, replacing what this source's own voice played. Does
  // nothing without a clip, or while the source is disabled or its object inactive.
  void Play();
  // Stops the clip and every one-shot of this source.
  void Stop();
  // Holds the clip where it is (one-shots play on); UnPause goes on from there.
  void Pause();
  void UnPause();
  // Plays a clip once, over whatever the source is playing, at volume × volumeScale.
  void PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale = 1);

  // True from Play until Stop, Pause or the end of a non-looping clip (a loop plays until
  // stopped). The global pause holds a clip without ending it: it still reads as playing.
  bool isPlaying() const;

  float volume() const { return volume_; }
  void SetVolume(float volume);
  float pitch() const { return pitch_; }
  void SetPitch(float pitch);
  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  bool mute() const { return mute_; }
  void SetMute(bool mute);
  float spatialBlend() const { return spatialBlend_; }
  void SetSpatialBlend(float blend);
  float minDistance() const { return minDistance_; }
  float maxDistance() const { return maxDistance_; }
  void SetDistances(float minDistance, float maxDistance);

  bool playOnAwake = true;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The system's notice that one of this source's voices played to its end.
  void VoiceEnded(VoiceId id);

 private:
  VoiceState StateFor(const std::shared_ptr<const AudioClip>& clip, float volumeScale, bool loop) const;
  void PushSettings();
  void Clamp();

  std::shared_ptr<const AudioClip> clip_;
  float volume_ = 1;
  float pitch_ = 1;
  bool loop_ = false;
  bool mute_ = false;
  float spatialBlend_ = 0;
  float minDistance_ = 1;
  float maxDistance_ = 500;

  VoiceId voice_ = 0;   // the clip's voice, 0 when none
  bool ownPause_ = false;
  struct OneShot {
    VoiceId id;
    std::shared_ptr<const AudioClip> clip;
    float volumeScale;
  };
  std::vector<OneShot> oneShots_;
  bool destroyWhenDone_ = false;  // a PlayClipAtPoint object
};

}  // namespace engine
