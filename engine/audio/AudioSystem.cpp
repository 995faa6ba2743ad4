/*
 * Owns the voices of one world and passes their state to a single backend. A source starts,
 * updates, pauses and stops voices by id; the voices_ map is the record of what is live, and the
 * backend is told of each change. FrameBegin advances time, removes finished voices and then
 * notifies their owners; LateFrame sends the listener and the positions the frame ended with.
 * Clips are cached by name here, apart from the voices that use them.
 */
#include "engine/audio/AudioSystem.h"

#include <cstdlib>
#include <fstream>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/HeadlessAudio.h"
#include "engine/content/Assets.h"

namespace engine {

namespace {
constexpr uintmax_t kMaxClipBytes = 64u << 20;  // a minute and more of CD-quality stereo

AudioSystem::DeviceOpener gDeviceOpener = nullptr;  // constant-initialised: set before any world

bool ForcedHeadless() {
  const char* mode = std::getenv("VANTOR_AUDIO");
  return mode && std::string(mode) == "headless";
}
}  // namespace

void AudioSystem::SetDeviceOpener(DeviceOpener opener) { gDeviceOpener = opener; }

AudioSystem::AudioSystem(World& world, Options options) : world_(world) {
  if (!options.headless && !ForcedHeadless() && gDeviceOpener) {
    std::string error;
    backend_ = gDeviceOpener(options.device, error);
    if (!backend_) world_.log().Write("audio: " + error + "; sounds play silently");
  }
  // Reached when headless was asked for, no opener is set or the opener failed, so the other
  // methods can use backend_ without a null check.
  if (!backend_) {
    auto headless = std::make_unique<HeadlessAudio>();
    headless_ = headless.get();
    backend_ = std::move(headless);
  }
}

AudioSystem::~AudioSystem() {
  // The destructor's body runs before the members are destroyed, so the backend is still there to
  // take each Stop.
  for (auto& [id, voice] : voices_) backend_->Stop(id);
}

AudioSystem& AudioSystem::Of(World& world) {
  if (AudioSystem* system = world.GetSystem<AudioSystem>()) return *system;
  return world.AddSystem<AudioSystem>(world, Options{});
}

AudioSystem& AudioSystem::Install(World& world, Options options) {
  if (AudioSystem* system = world.GetSystem<AudioSystem>()) return *system;
  return world.AddSystem<AudioSystem>(world, std::move(options));
}

std::shared_ptr<const AudioClip> AudioSystem::LoadClip(const std::string& name, std::string& error) {
  std::string key = name;
  // Both spellings share one key: "sounds/Shot.wav" is cut to "sounds/Shot". A name of just ".wav"
  // becomes empty and is refused below.
  if (key.size() >= 4 && key.compare(key.size() - 4, 4, ".wav") == 0) key.resize(key.size() - 4);
  if (auto it = clips_.find(key); it != clips_.end()) return it->second;
  if (key.empty() || !content::Assets::IsSafeName(key)) {
    error = "'" + name + "' is not a valid clip name";
    return nullptr;
  }
  std::filesystem::path file = world_.assets().folder() / (key + ".wav");
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = key + ": no such clip (" + file.string() + ")";
    return nullptr;
  }
  // Checked before the buffer is allocated, so an oversized file costs no memory. The limit is
  // 67,108,864 bytes, and a file of exactly that size passes.
  if (size > kMaxClipBytes) {
    error = key + ": file too large for a clip";
    return nullptr;
  }
  std::vector<uint8_t> bytes(size);
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
    error = key + ": could not be read";
    return nullptr;
  }
  auto clip = AudioClip::FromWav(key, bytes, error);
  // Only a clip that decoded is cached; a name that failed is tried again at the next call.
  if (clip) clips_[key] = clip;
  return clip;
}

void AudioSystem::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  // A voice with its own pause stays held when the global pause ends.
  for (auto& [id, voice] : voices_) backend_->SetPaused(id, paused_ || voice.paused);
}

VoiceId AudioSystem::StartVoice(AudioSource* owner, const VoiceState& state) {
  if (!state.clip) return 0;
  // Ids count up from 1, which leaves 0 free to mean no voice.
  VoiceId id = nextVoice_++;
  voices_[id] = Voice{Ref<AudioSource>(owner), state, false};
  backend_->Start(id, state, world_.clock().time);
  if (paused_) backend_->SetPaused(id, true);
  return id;
}

void AudioSystem::UpdateVoice(VoiceId id, const VoiceState& state) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  std::shared_ptr<const AudioClip> playing = std::move(it->second.state.clip);  // a voice keeps its clip
  it->second.state = state;
  it->second.state.clip = std::move(playing);
  backend_->Update(id, it->second.state);
}

void AudioSystem::PauseVoice(VoiceId id, bool paused) {
  auto it = voices_.find(id);
  if (it == voices_.end() || it->second.paused == paused) return;
  it->second.paused = paused;
  backend_->SetPaused(id, paused_ || paused);
}

void AudioSystem::StopVoice(VoiceId id) {
  // An id already stopped or reaped erases nothing, and the backend is not told again.
  if (voices_.erase(id)) backend_->Stop(id);
}

void AudioSystem::FrameBegin() {
  if (!paused_) backend_->Advance(world_.clock().deltaTime);
  std::vector<std::pair<Ref<AudioSource>, VoiceId>> ended;
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (backend_->Finished(it->first)) {
      backend_->Stop(it->first);
      // The voice leaves the map before its owner hears of it, so VoiceLive is already false for
      // this id inside VoiceEnded.
      ended.emplace_back(it->second.owner, it->first);
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
  // After the loop: a source told of its end may start or stop other voices.
  for (const auto& [owner, id] : ended)
    if (owner) owner->VoiceEnded(id);
}

void AudioSystem::LateFrame() {
  ListenerState listener;
  for (AudioListener* candidate : world_.FindObjectsOfType<AudioListener>()) {
    if (!candidate->enabled()) continue;
    listener.position = candidate->transform().position();
    listener.rotation = candidate->transform().rotation();
    break;
  }
  backend_->SetListener(listener);
  for (auto& [id, voice] : voices_) {
    // A voice whose owner is null or gone stays at its last position and plays on.
    if (AudioSource* source = voice.owner.get()) voice.state.position = source->transform().position();
    backend_->Update(id, voice.state);
  }
}

}  // namespace engine
