#pragma once
// AudioSystem: one device's sound. It keeps every voice (what each source is playing, with its
// volume, pitch, loop and position), the clips read for this device, the global pause, and one
// backend that makes the sound: a real device through OpenAL, or the headless one that plays
// nothing and records what would have played.
//
// The backend is chosen when the system is made: headless when the options ask for it,
// VANTOR_AUDIO=headless is set or the program has no sound device backend (servers, bots, most
// tests), otherwise the sound device, falling back to headless with one log line when no
// device opens.
//
// Each frame: FrameBegin advances the voices by the frame's game time and reaps those that have
// finished (a temporary PlayClipAtPoint object goes with its voice); LateFrame, after the late
// updates, moves the listener to the active AudioListener and every voice to its source.
#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace engine {

class AudioSource;
class HeadlessAudio;

class AudioSystem final : public WorldSystem {
 public:
  struct Options {
    bool headless = false;
    std::string device;  // OpenAL device name; empty: the default one

    static Options Headless() {
      Options options;
      options.headless = true;
      return options;
    }
    static Options Device(std::string name) {
      Options options;
      options.device = std::move(name);
      return options;
    }
  };

  AudioSystem(World& world, Options options);
  ~AudioSystem() override;

  // Opens the named sound device's backend (empty: the default one); null, with `error`, when
  // it cannot. The windowed game installs OpenAL's (OpenAlAudio::Install) before it makes its
  // world; it is asked for every system made after that.
  using DeviceOpener = std::unique_ptr<AudioBackend> (*)(const std::string& device, std::string& error);
  static void SetDeviceOpener(DeviceOpener opener);

  // The world's audio, made with the default options on first use.
  static AudioSystem& Of(World& world);
  // Makes the world's audio with these options; a world that already has one keeps it.
  static AudioSystem& Install(World& world, Options options);

  // The headless backend's record, or null on a real device.
  HeadlessAudio* headless() const { return headless_; }
  bool isHeadless() const { return headless_ != nullptr; }

  // A clip by asset name, read once and kept for the device's life. Null with `error` set when
  // the name is unsafe, the file is missing or it is not a WAV file this engine plays.
  std::shared_ptr<const AudioClip> LoadClip(const std::string& name, std::string& error);

  // The global pause: every voice holds where it is until unpaused; new voices start paused.
  void SetPaused(bool paused);
  bool paused() const { return paused_; }

  // --- For AudioSource -----------------------------------------------------------------------
  // A new voice playing `state` for `owner` (null for none); 0 when there is no clip.
  VoiceId StartVoice(AudioSource* owner, const VoiceState& state);
  void UpdateVoice(VoiceId id, const VoiceState& state);
  void PauseVoice(VoiceId id, bool paused);
  void StopVoice(VoiceId id);
  // Started, not stopped and not yet at its end.
  bool VoiceLive(VoiceId id) const { return voices_.count(id) != 0; }

  void FrameBegin() override;
  void LateFrame() override;

 private:
  struct Voice {
    Ref<AudioSource> owner;
    VoiceState state;
    bool paused = false;  // its own pause, apart from the global one
  };

  World& world_;
  std::map<std::string, std::shared_ptr<const AudioClip>> clips_;
  std::map<VoiceId, Voice> voices_;
  VoiceId nextVoice_ = 1;
  bool paused_ = false;
  std::unique_ptr<AudioBackend> backend_;  // after the clips: a device lets go of its buffers first
  HeadlessAudio* headless_ = nullptr;
};

}  // namespace engine
