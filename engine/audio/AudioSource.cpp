/*
 * Turns a source's settings into voices held by the world's AudioSystem and keeps the two in step.
 * Play and PlayOneShot build a VoiceState with StateFor and remember the id they get back; each
 * setter stores its value, then PushSettings clamps the settings and resends the state of the
 * remembered voices. When a voice plays out, the system calls VoiceEnded, which forgets its id and
 * may destroy a temporary object. Stop, isPlaying and PushSettings look the system up without
 * creating one, so switching off or setting up a silent source starts no audio.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {
constexpr float kMinPitch = 0.01f;
constexpr float kMaxPitch = 3.f;
}  // namespace

void AudioSource::Describe(ClassBuilder<AudioSource>& c) {
  c.Field("clip", &AudioSource::clip_);
  c.Field("volume", &AudioSource::volume_);
  c.Field("pitch", &AudioSource::pitch_);
  c.Field("loop", &AudioSource::loop_);
  c.Field("mute", &AudioSource::mute_);
  c.Field("playOnAwake", &AudioSource::playOnAwake);
  c.Field("spatialBlend", &AudioSource::spatialBlend_);
  c.Field("minDistance", &AudioSource::minDistance_);
  c.Field("maxDistance", &AudioSource::maxDistance_);
}

void AudioSource::PlayClipAtPoint(const std::shared_ptr<const AudioClip>& clip, Vec3 position, float volume) {
  World* world = World::current();
  if (!world || !clip) return;
  GameObject* object = world->CreateObject("One shot audio");
  object->transform().SetPosition(position);
  AudioSource* source = object->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->clip_ = clip;
  source->SetVolume(volume);
  source->SetSpatialBlend(1);
  // Set before Play, so that the end of this voice, reported through VoiceEnded, destroys the
  // object.
  source->destroyWhenDone_ = true;
  source->Play();
  // Without a voice no VoiceEnded would ever come to remove the object, so it goes now.
  if (!source->voice_) world->Destroy(object);
}

VoiceState AudioSource::StateFor(const std::shared_ptr<const AudioClip>& clip, float volumeScale, bool loop) const {
  VoiceState state;
  state.clip = clip;
  state.position = transform().position();
  // Mute zeroes only what the voice is given: volume_ survives and the voice keeps time. The
  // product is clamped as well, so volume 0.8 with a one-shot scale of 4 gives 3.2 and plays at 1.
  state.volume = mute_ ? 0.f : std::clamp(volume_ * volumeScale, 0.f, 1.f);
  state.pitch = pitch_;
  state.loop = loop;
  state.spatialBlend = spatialBlend_;
  state.minDistance = minDistance_;
  state.maxDistance = maxDistance_;
  return state;
}

void AudioSource::Play() {
  if (!clip_ || !isActiveAndEnabled()) return;
  AudioSystem& system = AudioSystem::Of(world());
  if (voice_) system.StopVoice(voice_);
  // A new voice starts without a pause of its own, so the flag left from the old one must go too.
  ownPause_ = false;
  voice_ = system.StartVoice(this, StateFor(clip_, 1, loop_));
}

void AudioSource::Stop() {
  AudioSystem* system = world().GetSystem<AudioSystem>();
  if (system) {
    if (voice_) system->StopVoice(voice_);
    for (const OneShot& shot : oneShots_) system->StopVoice(shot.id);
  }
  // With the ids forgotten, a second Stop finds nothing to do, as when OnDestroy follows
  // OnDisable.
  voice_ = 0;
  ownPause_ = false;
  oneShots_.clear();
}

void AudioSource::Pause() {
  if (!voice_ || ownPause_) return;
  ownPause_ = true;
  AudioSystem::Of(world()).PauseVoice(voice_, true);
}

void AudioSource::UnPause() {
  if (!voice_ || !ownPause_) return;
  ownPause_ = false;
  AudioSystem::Of(world()).PauseVoice(voice_, false);
}

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale) {
  if (!clip || !isActiveAndEnabled()) return;
  volumeScale = std::max(volumeScale, 0.f);
  // An id of 0 means nothing started and is not stored. The clip and scale are kept so that
  // PushSettings can rebuild this voice's state later.
  if (VoiceId id = AudioSystem::Of(world()).StartVoice(this, StateFor(clip, volumeScale, false)))
    oneShots_.push_back({id, clip, volumeScale});
}

bool AudioSource::isPlaying() const {
  if (!voice_ || ownPause_) return false;
  AudioSystem* system = world().GetSystem<AudioSystem>();
  return system && system->VoiceLive(voice_);
}

void AudioSource::Clamp() {
  volume_ = std::clamp(volume_, 0.f, 1.f);
  pitch_ = std::clamp(pitch_, kMinPitch, kMaxPitch);
  spatialBlend_ = std::clamp(spatialBlend_, 0.f, 1.f);
  // The minimum is settled first because it is the lower bound of the maximum: distances 10 and 5
  // become 10 and 10.
  minDistance_ = std::max(minDistance_, 0.f);
  maxDistance_ = std::max(maxDistance_, minDistance_);
}

void AudioSource::PushSettings() {
  Clamp();
  AudioSystem* system = world().GetSystem<AudioSystem>();
  if (!system) return;
  // After SetClip, clip_ may differ from what is playing; UpdateVoice ignores the clip passed here
  // and keeps the voice's own.
  if (voice_) system->UpdateVoice(voice_, StateFor(clip_, 1, loop_));
  for (const OneShot& shot : oneShots_) system->UpdateVoice(shot.id, StateFor(shot.clip, shot.volumeScale, false));
}

void AudioSource::SetVolume(float volume) {
  volume_ = volume;
  PushSettings();
}
void AudioSource::SetPitch(float pitch) {
  pitch_ = pitch;
  PushSettings();
}
void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  PushSettings();
}
void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  PushSettings();
}
void AudioSource::SetSpatialBlend(float blend) {
  spatialBlend_ = blend;
  PushSettings();
}
void AudioSource::SetDistances(float minDistance, float maxDistance) {
  minDistance_ = minDistance;
  maxDistance_ = maxDistance;
  PushSettings();
}

// An authored value out of range is clamped like a set one.
void AudioSource::OnCreate() { Clamp(); }

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::VoiceEnded(VoiceId id) {
  if (id == voice_) {
    voice_ = 0;
    ownPause_ = false;
  }
  std::erase_if(oneShots_, [id](const OneShot& shot) { return shot.id == id; });
  if (destroyWhenDone_ && !voice_ && oneShots_.empty()) world().Destroy(&gameObject());
}

VANTOR_COMPONENT(AudioSource, engine::Component);

}  // namespace engine
