/*
 * Plays voices through OpenAL, giving each voice a source of its own while all voices of a clip
 * share one buffer. Start fetches or uploads the buffer, takes a source from the free list or
 * generates one, and records it under the voice id; Stop returns it to that list for reuse.
 * SetListener only stores the pose, and Apply turns it into source positions, so a moved listener
 * is heard once a voice's next Update runs. Methods that touch OpenAL objects first make this
 * device's context current. A voice that got no source is silent and counts as finished.
 */
#include "engine/audio/OpenAlAudio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"

namespace engine {

namespace {
ALCdevice* Device(void* d) { return static_cast<ALCdevice*>(d); }
ALCcontext* Context(void* c) { return static_cast<ALCcontext*>(c); }
}  // namespace

std::unique_ptr<OpenAlAudio> OpenAlAudio::Open(const std::string& device, std::string& error) {
  // A null name is how OpenAL is asked for its default device.
  ALCdevice* opened = alcOpenDevice(device.empty() ? nullptr : device.c_str());
  if (!opened) {
    error = device.empty() ? "no default sound device" : "sound device '" + device + "' could not be opened";
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(opened, nullptr);
  if (!context) {
    alcCloseDevice(opened);
    error = "the sound device refused a context";
    return nullptr;
  }
  auto audio = std::unique_ptr<OpenAlAudio>(new OpenAlAudio(opened, context));
  audio->Use();
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alListener3f(AL_POSITION, 0, 0, 0);
  return audio;
}

void OpenAlAudio::Install() {
  AudioSystem::SetDeviceOpener([](const std::string& device, std::string& error) -> std::unique_ptr<AudioBackend> {
    return Open(device, error);
  });
}

OpenAlAudio::~OpenAlAudio() {
  // OpenAL deletes objects in the current context, so ours must be current before anything is
  // freed.
  Use();
  for (auto& [id, source] : sources_) freeSources_.push_back(source);
  // Sources go before buffers, because OpenAL refuses to delete a buffer that is still attached to
  // a source.
  for (unsigned source : freeSources_) {
    alSourceStop(source);
    alDeleteSources(1, &source);
  }
  for (auto& [clip, entry] : buffers_) alDeleteBuffers(1, &entry.second);
  // The context is released before it is destroyed, and the device can be closed only once its
  // contexts are gone.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(Context(context_));
  alcCloseDevice(Device(device_));
}

void OpenAlAudio::Use() {
  if (alcGetCurrentContext() != Context(context_)) alcMakeContextCurrent(Context(context_));
}

unsigned OpenAlAudio::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
  if (auto it = buffers_.find(clip.get()); it != buffers_.end()) return it->second.second;
  ALenum format = clip->channels() == 1 ? (clip->bitsPerSample() == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                        : (clip->bitsPerSample() == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
  // Clears any error left by an earlier call, so the checks below see only their own.
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) return 0;
  alBufferData(buffer, format, clip->data().data(), ALsizei(clip->data().size()), clip->sampleRate());
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    return 0;
  }
  // The entry holds the clip as well as the buffer: the key is a raw address, and keeping the clip
  // alive stops a later clip from getting the same address and the wrong sound.
  buffers_[clip.get()] = {clip, buffer};
  return buffer;
}

void OpenAlAudio::Apply(unsigned source, const VoiceState& state) {
  // Into the listener's frame, then into OpenAL's: it looks down -Z where the game looks down +Z.
  Vec3 offset = glm::inverse(listener_.rotation) * (state.position - listener_.position) * state.spatialBlend;
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  // An offset of (0, 0, 10) at blend 0.5 becomes (0, 0, -5); at blend 0 the source sits on the
  // listener.
  alSource3f(source, AL_POSITION, offset.x, offset.y, -offset.z);
  alSourcef(source, AL_GAIN, state.volume);
  // OpenAL accepts only pitches above zero, so zero and negative values become 0.01.
  alSourcef(source, AL_PITCH, std::max(state.pitch, 0.01f));
  alSourcei(source, AL_LOOPING, state.loop ? AL_TRUE : AL_FALSE);
  alSourcef(source, AL_REFERENCE_DISTANCE, state.minDistance);
  alSourcef(source, AL_MAX_DISTANCE, state.maxDistance);
}

void OpenAlAudio::Start(VoiceId id, const VoiceState& state, double) {
  Use();
  // Restarting an id gives its old source back first; otherwise the new entry would overwrite it
  // and the source would be lost.
  Stop(id);
  if (!state.clip) return;
  ALuint buffer = BufferFor(state.clip);
  if (!buffer) return;  // a voice without a source reads as finished
  ALuint source = 0;
  if (!freeSources_.empty()) {
    source = freeSources_.back();
    freeSources_.pop_back();
  } else {
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return;  // out of hardware voices: this one stays silent
  }
  alSourcei(source, AL_BUFFER, ALint(buffer));
  Apply(source, state);
  alSourcePlay(source);
  sources_[id] = source;
}

void OpenAlAudio::Update(VoiceId id, const VoiceState& state) {
  auto it = sources_.find(id);
  if (it == sources_.end()) return;
  Use();
  Apply(it->second, state);
}

void OpenAlAudio::SetPaused(VoiceId id, bool paused) {
  auto it = sources_.find(id);
  if (it == sources_.end()) return;
  Use();
  ALint now = 0;
  alGetSourcei(it->second, AL_SOURCE_STATE, &now);
  // The state is checked so that resuming cannot restart a voice that has already run out.
  if (paused && now == AL_PLAYING) alSourcePause(it->second);
  if (!paused && now == AL_PAUSED) alSourcePlay(it->second);
}

void OpenAlAudio::Stop(VoiceId id) {
  auto it = sources_.find(id);
  if (it == sources_.end()) return;
  Use();
  alSourceStop(it->second);
  // Detaches the buffer, so an idle source does not keep it in use.
  alSourcei(it->second, AL_BUFFER, 0);
  freeSources_.push_back(it->second);
  sources_.erase(it);
}

bool OpenAlAudio::Finished(VoiceId id) {
  auto it = sources_.find(id);
  if (it == sources_.end()) return true;
  Use();
  ALint now = 0;
  alGetSourcei(it->second, AL_SOURCE_STATE, &now);
  // A paused source is not AL_STOPPED, so a paused voice stays unfinished.
  return now == AL_STOPPED;
}

}  // namespace engine
