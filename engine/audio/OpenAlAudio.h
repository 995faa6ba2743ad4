#pragma once
// The backend on a real sound device, through OpenAL Soft. Every source is placed relative to
// the listener (the system hands over world positions and the listener's pose), which is also
// how a spatial blend between 0 and 1 is heard: the offset from the listener is scaled by it.
// Only the windowed game and the tests link it; they install it with Install().
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class OpenAlAudio final : public AudioBackend {
 public:
  // Opens the named device (empty: the system's default). Null, with `error`, when it cannot.
  static std::unique_ptr<OpenAlAudio> Open(const std::string& device, std::string& error);
  // Makes OpenAL the sound device of every AudioSystem made from now on.
  static void Install();
  ~OpenAlAudio() override;
  OpenAlAudio(const OpenAlAudio&) = delete;
  OpenAlAudio& operator=(const OpenAlAudio&) = delete;

  void Start(VoiceId id, const VoiceState& state, double time) override;
  void Update(VoiceId id, const VoiceState& state) override;
  void SetPaused(VoiceId id, bool paused) override;
  void Stop(VoiceId id) override;
  bool Finished(VoiceId id) override;
  void SetListener(const ListenerState& listener) override { listener_ = listener; }
  void Advance(float) override {}

 private:
  OpenAlAudio(void* device, void* context) : device_(device), context_(context) {}
  // OpenAL's current context is process-wide; several devices may share the process.
  void Use();
  unsigned BufferFor(const std::shared_ptr<const AudioClip>& clip);
  void Apply(unsigned source, const VoiceState& state);

  void* device_;   // ALCdevice*
  void* context_;  // ALCcontext*
  ListenerState listener_;
  std::map<const AudioClip*, std::pair<std::shared_ptr<const AudioClip>, unsigned>> buffers_;
  std::map<VoiceId, unsigned> sources_;  // voices that got a source
  std::vector<unsigned> freeSources_;
};

}  // namespace engine
